#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <string>

#include "support/test_support.h"
#include "system/buffer.h"
#include "system/exception.h"
#include "platform/os/file.h"
#include "system/file.h"
#include "system/text.h"

using namespace System;
namespace fs = std::filesystem;

namespace {

std::vector<std::wstring> paths(const std::vector<FileEntry>& entries) {
  std::vector<std::wstring> out;
  for (const auto& e : entries) out.push_back(e.path);
  return out;
}

}  // namespace

TEST(File, OpenFailuresNameThePathAndTheSystemError) {
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "file", "x");
  struct Case {
    fs::path path;
    const char* hresult;
    const char* message;
  };
  const Case cases[] = {
      {dir / "missing.txt", "0x80070002", "The system cannot find the file specified."},
      {dir / "no" / "such" / "folder.txt", "0x80070003", "The system cannot find the path specified."},
      {dir.path(), "0x80070005", "Access is denied."},
      {dir / "file" / "below-a-file", "0x80070003", "The system cannot find the path specified."},
  };
  for (const auto& c : cases) {
    TestSupport::LogCapture log;
    File file;
    try {
      file.open(c.path.wstring(), 0);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const std::exception& e) {
      EXPECT_EQ(std::string(e.what()),
                "failed to open file.\n\n[Note]\n" + c.path.string() + "\n\n[Place]\nSystem::File::open()");
      // What a box that names the file says of the reason.
      EXPECT_EQ(failureReason(e), toWide(c.message));
    }
    const auto errors = log.ofType("ERROR");
    ASSERT_EQ(errors.size(), 2u) << c.path;
    EXPECT_EQ(errors[0].message, std::string("CreateFileW() failed in System::File::open() [") + c.message +
                                     "] (HRESULT: " + c.hresult + ")");
    EXPECT_FALSE(file.isOpen());
  }
}

TEST(File, ModesCreateTruncateOrKeep) {
  TestSupport::TempDir dir;
  const auto path = dir / "a.bin";
  File file;
  for (int mode : {1, 2}) {
    TestSupport::writeFile(path, "old contents");
    file.open(path.wstring(), mode);
    file.write("new", 3);
    file.close();
    EXPECT_EQ(TestSupport::readFile(path), "new") << mode;
  }
  // Mode 3 keeps the contents and starts at the beginning.
  file.open(path.wstring(), 3);
  file.write("N", 1);
  file.close();
  EXPECT_EQ(TestSupport::readFile(path), "New");
  file.open((dir / "created").wstring(), 3);
  file.close();
  EXPECT_TRUE(fs::exists(dir / "created"));
}

TEST(File, ExactReadsSeekAndShortReadFault) {
  TestSupport::TempDir dir;
  TestSupport::writeFile(dir / "a.bin", "0123456789");
  File file;
  file.open((dir / "a.bin").wstring(), 0);
  char buffer[8] = {};
  file.readBlock(buffer, 4);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  file.seek(7);
  file.readBlock(buffer, 3);
  EXPECT_EQ(std::string(buffer, 3), "789");
  file.seek(8);
  EXPECT_EQ(TestSupport::exceptionText([&] { file.readBlock(buffer, 4); }),
            "The system cannot read from the specified device.\n\n[Place]\nSystem::File::readBlock()");
  file.close();
  EXPECT_EQ(TestSupport::exceptionText([&] { file.readBlock(buffer, 1); }),
            "ReadFile() failed.\n\n[Note]\nHRESULT: 0x80070006\nThe handle is invalid.\n\n[Place]\n"
            "System::File::readBlock()");
  EXPECT_EQ(TestSupport::exceptionText([&] { file.seek(0); }),
            "SetFilePointerEx() failed.\n\n[Note]\nHRESULT: 0x80070006\nThe handle is invalid.\n\n[Place]\n"
            "System::File::seek()");
}

TEST(File, WholeFileReadDecodesUtf8ElseAnsi) {
  TestSupport::TempDir dir;
  struct Case {
    std::string bytes;
    std::wstring text;
  };
  const Case cases[] = {
      {"abc\xE3\x81\x82", L"abc\u3042"},
      {"\x83\x65\x83\x4C\x83\x58\x83\x67", L"\u30C6\u30AD\u30B9\u30C8"},  // Shift-JIS
      {"", L""},
      {std::string("ab\0cd", 5), L"ab"},
      {"\xEF\xBB\xBFx", L"\uFEFFx"},
  };
  for (const auto& c : cases) {
    TestSupport::writeFile(dir / "t.txt", c.bytes);
    std::wstring text = L"unchanged";
    EXPECT_TRUE(File::read((dir / "t.txt").wstring(), text));
    EXPECT_EQ(text, c.text);
  }
  TestSupport::LogCapture log;
  std::wstring text;
  EXPECT_FALSE(File::read((dir / "missing.txt").wstring(), text));
  EXPECT_FALSE(File::read(dir.path().wstring(), text));
  EXPECT_EQ(log.ofType("ERROR").size(), 4u);
}

TEST(File, CreateDirectoryMakesParentsAndPassesExisting) {
  TestSupport::TempDir dir;
  const auto nested = dir / "a" / "b" / "c";
  File::createDirectory(nested.wstring());
  EXPECT_TRUE(fs::is_directory(nested));
  File::createDirectory(nested.wstring());
  File::createDirectory((dir.path().wstring() + L"\\x\\y"));
  EXPECT_TRUE(fs::is_directory(dir / "x" / "y"));
  TestSupport::writeFile(dir / "f", "");
  EXPECT_EQ(TestSupport::exceptionText([&] { File::createDirectory((dir / "f").wstring()); }),
            "SHCreateDirectory() failed.\n\n[Note]\nHRESULT: 0x80070050\nThe file exists.\n\n[Place]\n"
            "System::File::createDirectory()");
  EXPECT_EQ(TestSupport::exceptionText([&] { File::createDirectory((dir / "f" / "g").wstring()); }),
            "SHCreateDirectory() failed.\n\n[Note]\nHRESULT: 0x80070003\nThe system cannot find the path "
            "specified.\n\n[Place]\nSystem::File::createDirectory()");
}

TEST(File, FindFilesMatchesExtensionLengthCaseInsensitivelyInNameOrder) {
  TestSupport::TempDir dir;
  for (const char* name : {"b.tvl2", "A.TVL2", "x.tvl22", "c.tvl", "y.txt", "a.b.tvl2", "noext"})
    TestSupport::writeFile(dir / name, "12345");
  fs::create_directory(dir / "d.tvl2");
  const std::wstring folder = dir.path().wstring();

  const auto found = File::findFiles(folder + L"/*.tvl2");
  EXPECT_EQ(paths(found), (std::vector<std::wstring>{L"a.b.tvl2", L"A.TVL2", L"b.tvl2"}));
  EXPECT_EQ(found[0].size, 5u);
  EXPECT_GT(found[0].lastWriteTime, 116444736000000000ull);  // after 1970

  EXPECT_EQ(paths(File::findFiles(folder + L"\\?.tvl2", folder)),
            (std::vector<std::wstring>{folder + L"/A.TVL2", folder + L"/b.tvl2"}));
  // The extension's length decides, not only the wildcard.
  EXPECT_EQ(paths(File::findFiles(folder + L"/*.tvl2*")), (std::vector<std::wstring>{L"x.tvl22"}));
  for (const wchar_t* nothing : {L"/*.*", L"/b.*2", L"/*", L"/*.", L"/noext", L"/missing/*.tvl2"})
    EXPECT_TRUE(File::findFiles(folder + nothing).empty()) << nothing;
}

TEST(File, FindDirectoriesSkipsDotNames) {
  TestSupport::TempDir dir;
  for (const char* name : {"b", "a", ".hidden", "c.x"}) fs::create_directory(dir / name);
  TestSupport::writeFile(dir / "file", "");
  EXPECT_EQ(paths(File::findDirectories(dir.path().wstring() + L"/*")),
            (std::vector<std::wstring>{L"a", L"b", L"c.x"}));
  EXPECT_EQ(paths(File::findDirectories(dir.path().wstring() + L"/*.x")), (std::vector<std::wstring>{L"c.x"}));
  EXPECT_TRUE(File::findDirectories(dir.path().wstring() + L"/missing/*").empty());
}

TEST(File, ReplaceTakesEffectOnlyOnCommit) {
  TestSupport::TempDir dir;
  const auto target = dir / "doc.ini";
  TestSupport::writeFile(target, "previous");
  {
    File file;
    file.openReplace(target.wstring());
    file.write("replacement", 11);
    EXPECT_EQ(TestSupport::readFile(target), "previous");
    file.commit();
    EXPECT_FALSE(file.isOpen());
  }
  EXPECT_EQ(TestSupport::readFile(target), "replacement");
  {
    // Written completely, then abandoned before the commit.
    File file;
    file.openReplace(target.wstring());
    file.write("lost", 4);
  }
  EXPECT_EQ(TestSupport::readFile(target), "replacement");
  File file;
  file.openReplace((dir / "new.ini").wstring());
  file.commit();
  EXPECT_EQ(TestSupport::readFile(dir / "new.ini"), "");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 2);
  EXPECT_EQ(TestSupport::exceptionText([&] { file.openReplace((dir / "missing" / "x.ini").wstring()); }),
            "failed to open file.\n\n[Note]\n" + (dir / "missing" / "x.ini").string() +
                "\n\n[Place]\nSystem::File::open()");
}

TEST(File, ReplaceWritesThroughALinkAndKeepsTheFilesPermissions) {
  // A project kept behind a link (a synced folder) and readable by its
  // owner only stays so after a save.
  TestSupport::TempDir dir;
  fs::create_directories(dir / "synced");
  const auto real = dir / "synced" / "project.tvp2";
  const auto link = dir / "project.tvp2";
  TestSupport::writeFile(real, "previous");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink(real, link);
  File file;
  file.openReplace(link.wstring());
  file.write("replacement", 11);
  file.commit();
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(TestSupport::readFile(real), "replacement");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "synced"), fs::directory_iterator()), 1);
}

// A link that names no file yet is kept as a live one is: the file is
// made where it points. A loop of links names no file at all.
TEST(File, ReplaceMakesTheFileALinkToNothingNamesAndFailsOnALoop) {
  TestSupport::TempDir dir;
  fs::create_directories(dir / "synced");
  struct Case {
    const char* what;
    fs::path link;
    fs::path pointsTo;  // as the link holds it
    fs::path made;
  };
  const Case cases[] = {
      {"relative", dir / "relative.tvp2", "synced/relative.tvp2", dir / "synced" / "relative.tvp2"},
      {"absolute", dir / "absolute.tvp2", dir / "synced" / "absolute.tvp2", dir / "synced" / "absolute.tvp2"},
      {"through a second link", dir / "first.tvp2", "second.tvp2", dir / "synced" / "relative.tvp2"},
  };
  fs::create_symlink("synced/relative.tvp2", dir / "second.tvp2");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::create_symlink(c.pointsTo, c.link);
    fs::remove(c.made);
    File file;
    file.openReplace(c.link.wstring());
    file.write("replacement", 11);
    file.commit();
    EXPECT_TRUE(fs::is_symlink(c.link));
    EXPECT_EQ(fs::read_symlink(c.link), c.pointsTo);
    EXPECT_EQ(TestSupport::readFile(c.made), "replacement");
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / "synced"), fs::directory_iterator()), 2);

  fs::create_symlink("loop-b", dir / "loop-a");
  fs::create_symlink("loop-a", dir / "loop-b");
  File file;
  try {
    file.openReplace((dir / "loop-a").wstring());
    ADD_FAILURE() << "a loop of links opened";
  } catch (const std::exception& e) {
    EXPECT_EQ(std::string(e.what()), "failed to open file.\n\n[Note]\n" + (dir / "loop-a").string() +
                                         "\n\n[Place]\nSystem::File::open()");
    EXPECT_EQ(failureReason(e), L"The name of the file cannot be resolved by the system.");
  }
  EXPECT_TRUE(fs::is_symlink(dir / "loop-a"));
}

namespace {

std::string replaceWith(const fs::path& path, const std::string& bytes) {
  return TestSupport::exceptionText([&] {
    File file;
    file.openReplace(System::fromNativePath(path.string()));
    file.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    file.commit();
  });
}

std::string openFailure(const fs::path& path) {
  return "failed to open file.\n\n[Note]\n" + path.string() + "\n\n[Place]\nSystem::File::open()";
}

}  // namespace

TEST(File, ReplaceWritesIntoADeviceOrAFifoAndNeverRenamesOverIt) {
  TestSupport::TempDir dir;
  const auto fifo = dir / "fifo", lonely = dir / "lonely", device = dir / "null", link = dir / "link";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  ASSERT_EQ(mkfifo(lonely.c_str(), 0644), 0);
  fs::create_symlink(fifo, link);
  // A null device of the test's own: a real one in /dev is never put at risk.
  const bool haveDevice = mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  // Opened before the save, the reader finds what was written in the pipe.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  const auto drain = [&] {
    std::string bytes(64, '\0');
    const ssize_t n = read(reader, bytes.data(), bytes.size());
    bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return bytes;
  };
  struct Case {
    fs::path path;
    fs::file_type type;
    std::string error, read;
  };
  std::vector<Case> cases = {
      {fifo, fs::file_type::fifo, "(no exception)", "replacement"},
      {link, fs::file_type::fifo, "(no exception)", "replacement"},
      // Without a reader it fails at once rather than wait for one.
      {lonely, fs::file_type::fifo, openFailure(lonely), ""},
  };
  if (haveDevice) cases.push_back({device, fs::file_type::character, "(no exception)", ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path.filename().string());
    TestSupport::LogCapture log;
    EXPECT_EQ(replaceWith(c.path, "replacement"), c.error);
    EXPECT_EQ(fs::status(c.path).type(), c.type);
    EXPECT_EQ(drain(), c.read);
    if (c.path == lonely) {
      ASSERT_FALSE(log.ofType("ERROR").empty());
      EXPECT_NE(log.ofType("ERROR")[0].message.find("No process is on the other end of the pipe."), std::string::npos);
    }
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), haveDevice ? 4 : 3);
  // A reader that leaves midway fails the write and ends nothing else.
  File file;
  ASSERT_EQ(TestSupport::exceptionText([&] { file.openReplace(fifo.wstring()); }), "(no exception)");
  close(reader);
  EXPECT_EQ(
      TestSupport::exceptionText([&] { file.write("more", 4); }),
      "WriteFile() failed.\n\n[Note]\nHRESULT: 0x8007006D\nThe pipe has been ended.\n\n[Place]\nSystem::File::write()");
  if (!haveDevice) GTEST_SKIP() << "no device node can be made here; the FIFOs were tested";
}

TEST(File, ReplaceKeepsOwnerAndModeAndRefusesAFileTheUserMayNotWrite) {
  TestSupport::TempDir dir;
  const auto shared = dir / "shared";
  fs::create_directories(shared);
  fs::permissions(shared, fs::perms::all);  // anyone may make files there
  const auto kept = shared / "kept.tvp2", locked = shared / "locked.tvp2";
  const uid_t owner = TestSupport::unprivilegedUser();
  const gid_t group = TestSupport::unprivilegedGroup();
  for (const auto& [path, mode] : {std::pair{kept, 0640}, std::pair{locked, 0444}}) {
    TestSupport::writeFile(path, "previous");
    ASSERT_EQ(chown(path.c_str(), owner, group), 0);
    ASSERT_EQ(chmod(path.c_str(), static_cast<mode_t>(mode)), 0);
  }
  // Another user's file (when root saves it), readable by its group.
  EXPECT_EQ(replaceWith(kept, "replacement"), "(no exception)");
  struct stat st {};
  ASSERT_EQ(stat(kept.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(TestSupport::readFile(kept), "replacement");
  // Made read-only by its owner, in a folder where the owner may write.
  EXPECT_EQ(TestSupport::runUnprivileged([&] { return replaceWith(locked, "replacement"); }), openFailure(locked));
  EXPECT_EQ(TestSupport::readFile(locked), "previous");
  ASSERT_EQ(stat(locked.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 2);
}

// A file the user may write but no rename may replace is written over only
// once the whole new file is staged, while a copy of the previous one is
// kept in the backup folder; a write over it that fails puts the previous
// file back, or, when that fails too (the file grows past what the disk
// takes here), leaves the copy and names it. Nothing is written over it
// when no copy can be kept, and the failure names the backup folder. The
// copy's name fits the folder however long the file's name is.
TEST(File, AFileThatCannotBeReplacedIsWrittenOverOnlyWithThePreviousKept) {
  TestSupport::FolderVariables folders;
  const fs::path backup = folders.appData() / "Backup";
  ASSERT_EQ(chown(backup.c_str(), TestSupport::unprivilegedUser(), TestSupport::unprivilegedGroup()), 0);
  TestSupport::TempDir dir;
  const std::string previous = "previous", replacement = "a replacement longer than the previous file";
  struct Case {
    const char* what;
    mode_t folderMode;
    bool otherOwner;           // the file is not the writer's own
    std::uint64_t sizeLimit;   // how large the disk lets the file grow, 0 without bound
    mode_t backupMode;
    std::string error;         // "kept": names the copy; "no copy": names the backup folder
    std::string content;       // of the file afterwards
    std::string name = "out.png";
  };
  std::string longName;  // 253 bytes, as long as a name may be
  for (int i = 0; i < 83; ++i) longName += "\xE3\x81\x82";
  longName += ".png";
  const std::string full = "WriteFile() failed.\n\n[Note]\nHRESULT: 0x80070070\nThere is not enough space on the "
                           "disk.\n\n[Place]\nSystem::File::commit()";
  std::vector<Case> cases = {
      {"a folder the user may not write", 0555, false, 0, 0755, "(no exception)", replacement},
      {"a write that fails midway", 0555, false, 20, 0755, full, previous},
      {"a write that fails, and so does putting it back", 0555, false, 4, 0755, "kept", previous},
      {"a backup folder that takes no copy", 0555, false, 0, 0555, "no copy", previous},
      {"the longest name", 0555, false, 0, 0755, "(no exception)", replacement, longName},
      {"the longest name, its copy kept", 0555, false, 4, 0755, "kept", previous, longName},
  };
  // Only root can give a file to another user.
  if (geteuid() == 0) {
    cases.push_back({"another user's file in a sticky folder", 01777, true, 0, 0755, "(no exception)", replacement});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto folder = dir / (c.otherOwner ? "sticky" : "locked");
    fs::create_directories(folder);
    chmod(folder.c_str(), 0755);
    const auto file = folder / c.name;
    TestSupport::writeFile(file, previous);
    if (!c.otherOwner) {
      ASSERT_EQ(chown(file.c_str(), TestSupport::unprivilegedUser(), TestSupport::unprivilegedGroup()), 0);
    }
    ASSERT_EQ(chmod(file.c_str(), c.otherOwner ? 0666 : 0644), 0);
    ASSERT_EQ(chmod(folder.c_str(), c.folderMode), 0);
    ASSERT_EQ(chmod(backup.c_str(), c.backupMode), 0);
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    Platform::setHeldTargetSizeLimitForTesting(c.sizeLimit);
    const std::string error = TestSupport::runUnprivileged([&] { return replaceWith(file, replacement); });
    Platform::setHeldTargetSizeLimitForTesting(0);
    EXPECT_EQ(TestSupport::readFile(file), c.content);
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino) << "the same file, written in place";
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    std::vector<fs::path> copies;
    for (const auto& entry : fs::directory_iterator(backup)) copies.push_back(entry.path());
    if (c.error == "no copy") {
      EXPECT_EQ(error, "WriteFile() failed.\n\n[Note]\n" + file.string() + "\nThe previous file could not be kept in " +
                           backup.string() + " (Access is denied.), so nothing was written.\n\n[Place]\n"
                           "System::File::commit()");
      EXPECT_TRUE(copies.empty());
    } else if (c.error != "kept") {
      EXPECT_EQ(error, c.error);
      EXPECT_TRUE(copies.empty()) << "the copy goes once the file is whole";
    } else {
      ASSERT_EQ(copies.size(), 1u);
      const std::string name = copies[0].filename().string();
      EXPECT_EQ(name.rfind("SaveBackup_" + fs::path(c.name).stem().string().substr(0, 12), 0), 0u) << name;
      EXPECT_LE(name.size(), 255u);
      EXPECT_TRUE(name.ends_with(".png")) << name;
      EXPECT_EQ(TestSupport::readFile(copies[0]), previous);
      EXPECT_EQ(error, "WriteFile() failed.\n\n[Note]\n" + file.string() +
                           "\nThere is not enough space on the disk.\nThe previous file is kept as " +
                           copies[0].string() + "\n\n[Place]\nSystem::File::commit()");
      fs::remove(copies[0]);
    }
    chmod(folder.c_str(), 0755);
    fs::remove(file);
  }
}

TEST(File, WriteErrorDuringReplaceKeepsPreviousFile) {
  TestSupport::TempDir dir;
  const auto target = dir / "doc.ini";
  TestSupport::writeFile(target, "previous");
  const std::string big(4096, 'x');
  std::string error;
  {
    TestSupport::FileSizeLimit limit(1024);
    File file;
    file.openReplace(target.wstring());
    error = TestSupport::exceptionText([&] { file.write(big.data(), static_cast<std::uint32_t>(big.size())); });
  }
  EXPECT_EQ(error,
            "WriteFile() failed.\n\n[Note]\nHRESULT: 0x800700DF\nThe file size exceeds the limit allowed and "
            "cannot be saved.\n\n[Place]\nSystem::File::write()");
  EXPECT_EQ(TestSupport::readFile(target), "previous");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// Buffered writes reach the file whole and in order however the writer
// ends, and a block the file refuses fails the save as a plain write does.
TEST(File, BufferedWritesArriveWholeHoweverTheFileEnds) {
  TestSupport::TempDir dir;
  std::string expected;
  for (int i = 0; i < 20000; ++i) expected += "key" + std::to_string(i) + "=value\r\n";
  const auto writeLines = [&](File& file) {
    file.bufferWrites();
    for (std::size_t at = 0; at < expected.size();) {
      const std::size_t end = expected.find('\n', at) + 1;
      writeAll(file, std::string_view(expected).substr(at, end - at));
      at = end;
    }
  };
  const struct {
    const char* how;
    std::function<void(const fs::path&)> write;
  } cases[] = {
      {"commit", [&](const fs::path& path) { File f; f.openReplace(path.wstring()); writeLines(f); f.commit(); }},
      {"close", [&](const fs::path& path) { File f; f.open(path.wstring(), File::kWrite); writeLines(f); f.close(); }},
      {"destruction", [&](const fs::path& path) { File f; f.open(path.wstring(), File::kWrite); writeLines(f); }},
      {"release", [&](const fs::path& path) {
         File f;
         f.open(path.wstring(), File::kWrite);
         writeLines(f);
         ::close(f.release());
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.how);
    const fs::path path = dir / (std::string(c.how) + ".ini");
    c.write(path);
    EXPECT_EQ(TestSupport::readFile(path), expected);
  }

  const auto target = dir / "doc.ini";
  TestSupport::writeFile(target, "previous");
  std::string error;
  {
    TestSupport::FileSizeLimit limit(1024);
    File file;
    file.openReplace(target.wstring());
    error = TestSupport::exceptionText([&] {
      writeLines(file);
      file.commit();
    });
  }
  EXPECT_NE(error.find("HRESULT: 0x800700DF"), std::string::npos) << error;
  EXPECT_EQ(TestSupport::readFile(target), "previous");
}

TEST(File, AReplaceKilledMidwayLeavesNothingBehind) {
  TestSupport::TempDir dir;
  const auto target = dir / "doc.ini";
  TestSupport::writeFile(target, "previous");
  const std::string big(4096, 'x');
  EXPECT_EQ(TestSupport::runKilledAtFileSize(1024,
                                             [&] {
                                               File file;
                                               file.openReplace(target.wstring());
                                               file.write(big.data(), static_cast<std::uint32_t>(big.size()));
                                               file.commit();
                                             }),
            SIGXFSZ);
  EXPECT_EQ(TestSupport::readFile(target), "previous");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1)
      << "no temporary file outlives the process";
}

// A text bounded for its reader (lines of 4 bytes, files of 16 here):
// the CRs and the LF that end a line are not counted, a line may come in
// several writes, and the write that would pass a limit is refused whole,
// so the previous file stays.
TEST(File, ATextLimitCountsAsItsReaderDoesAndRefusesAWriteWhole) {
  constexpr std::size_t kNone = ~std::size_t{0};
  struct Case {
    const char* what;
    std::vector<std::string> writes;
    std::size_t refused;
    const char* message;
  };
  const char* kLine = "ini file line too long.\n\n[Note]\nline ";
  const char* kSize = "ini file too large.\n\n[Note]\nmore than 16 bytes";
  const Case cases[] = {
      {"line ends are not counted", {"abcd\r\n", "ef\r\r\n", "ijkl"}, kNone, nullptr},
      {"a line across writes", {"ab", "cd", "e\r\n"}, 2, kLine},
      {"CRs across writes before a LF", {"abcd\r", "\r", "\n"}, kNone, nullptr},
      {"a byte after CRs", {"abcd\r", "\rx"}, 1, kLine},
      {"a CR inside a line", {"ab\rcd\n"}, 0, kLine},
      {"the third line of a write", {"abcd\nabcd\nabcde\n"}, 0, kLine},
      {"the whole file", {"abc\r\n", "abc\r\n", "abc\r\n", "a"}, kNone, nullptr},
      {"a byte more", {"abc\r\n", "abc\r\n", "abc\r\n", "ab"}, 3, kSize},
  };
  TestSupport::TempDir dir;
  const auto target = dir / "doc.ini";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestSupport::writeFile(target, "previous");
    File file;
    file.openReplace(target.wstring());
    file.limitText(16, 4, ~std::uint64_t{0});
    std::string written;
    std::size_t refused = kNone;
    for (std::size_t i = 0; i < c.writes.size() && refused == kNone; ++i) {
      const std::string& bytes = c.writes[i];
      const std::string error =
          TestSupport::exceptionText([&] { file.write(bytes.data(), static_cast<std::uint32_t>(bytes.size())); });
      if (error == "(no exception)") {
        written += bytes;
        continue;
      }
      refused = i;
      EXPECT_TRUE(c.message != nullptr && error.rfind(c.message, 0) == 0) << error;
      EXPECT_EQ(file.getSize(), written.size()) << "nothing of the refused write";
    }
    EXPECT_EQ(refused, c.refused);
    if (refused == kNone) file.commit();
    file.close();
    EXPECT_EQ(TestSupport::readFile(target), refused == kNone ? written : "previous");
  }
  File unbounded;
  unbounded.openReplace(target.wstring());
  unbounded.limitText(16, 4, ~std::uint64_t{0});
  unbounded.close();
  unbounded.openReplace(target.wstring());
  unbounded.write("no limit after a close\n", 23);
  unbounded.commit();
  EXPECT_EQ(TestSupport::readFile(target), "no limit after a close\n");
}

TEST(File, DeleteFileGuardRemovesItsFile) {
  TestSupport::TempDir dir;
  const std::wstring kept = (dir / "kept").wstring(), removed = (dir / "removed").wstring();
  TestSupport::writeFile(dir / "kept", "");
  TestSupport::writeFile(dir / "removed", "");
  {
    File::deleteFile guard(&removed);
    File::deleteFile keep(&kept);
    keep.path = nullptr;
    File::deleteFile none;
    const std::wstring missing = (dir / "missing").wstring();
    File::deleteFile ignored(&missing);
  }
  EXPECT_TRUE(fs::exists(dir / "kept"));
  EXPECT_FALSE(fs::exists(dir / "removed"));
}

TEST(Buffer, GrowsOnlyWhenTooSmallAndStaysAligned) {
  AlignedBuffer aligned;
  aligned.allocMemory(200);
  std::uint8_t* block = aligned.data();
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block) % 32, 0u);
  aligned.allocMemory(100);
  EXPECT_EQ(aligned.data(), block);
  EXPECT_EQ(aligned.capacity(), 200u);
  EXPECT_EQ(aligned.size(), 100u);
  aligned.allocMemory(1000);
  EXPECT_EQ(aligned.capacity(), 1000u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(aligned.data()) % 32, 0u);
  AlignedBuffer moved(std::move(aligned));
  EXPECT_EQ(moved.size(), 1000u);
  EXPECT_EQ(aligned.data(), nullptr);

  DataBuffer data;
  data.allocMemory(16);
  data.allocMemory(8);
  EXPECT_EQ(data.capacity(), 16u);
  EXPECT_EQ(data.size(), 8u);
}

#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
TEST(Buffer, ExhaustedMemoryThrowsOutOfMemoryWithItsPlace) {
  rlimit previous{};
  getrlimit(RLIMIT_AS, &previous);
  rlimit limit = previous;
  limit.rlim_cur = rlim_t{1} << 32;  // 4 GiB of address space: a 4 GiB block cannot fit
  setrlimit(RLIMIT_AS, &limit);
  AlignedBuffer aligned;
  DataBuffer data;
  const std::string alignedError = TestSupport::exceptionText([&] { aligned.allocMemory(0xFFFFFFF0u); });
  const std::string dataError = TestSupport::exceptionText([&] { data.allocMemory(0xFFFFFFF0u); });
  setrlimit(RLIMIT_AS, &previous);
  EXPECT_EQ(alignedError,
            "Not enough memory resources are available to complete this operation.\n\n[Place]\n"
            "System::AlignedBuffer::allocMemory()");
  EXPECT_EQ(dataError,
            "Not enough memory resources are available to complete this operation.\n\n[Place]\n"
            "System::DataBuffer::allocMemory()");
  EXPECT_EQ(aligned.data(), nullptr);
  EXPECT_EQ(aligned.size(), 0u);
}
#endif
