#include <gtest/gtest.h>
#include <signal.h>

#include <thread>
#include <vector>

#include "system/exception.h"
#include "system/text.h"
#include "support/faults.h"
#include "support/test_support.h"

using namespace System;

namespace {
std::string lines(std::initializer_list<const char*> parts) {
  std::string out;
  for (const char* p : parts) {
    if (!out.empty()) out += "\n";
    out += p;
  }
  return out;
}
}  // namespace

TEST(Exception, LastErrorComposesHresultTextAndLogsOnce) {
  TestSupport::LogCapture log;
  Platform::setLastError(2);
  const Exception e = makeLastErrorException("CreateFileW", "System::File::open");
  EXPECT_EQ(std::string(e.what()), lines({"CreateFileW() failed.", "", "[Note]", "HRESULT: 0x80070002",
                                          "The system cannot find the file specified.", "", "[Place]",
                                          "System::File::open()"}));
  const auto errors = log.ofType("ERROR");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].tag, "Exception");
  EXPECT_EQ(errors[0].message,
            "CreateFileW() failed in System::File::open() [The system cannot find the file specified.] "
            "(HRESULT: 0x80070002)");
}

TEST(Exception, BuildersTable) {
  struct Case {
    Exception e;
    std::string text;
  };
  const Case cases[] = {
      {makeWin32ErrorException("System::File::readBlock", 30),
       "The system cannot read from the specified device.\n\n[Place]\nSystem::File::readBlock()"},
      {makeException("A::b", "failed."), "failed.\n\n[Place]\nA::b()"},
      {makeException("A::b", "failed.", "why"), "failed.\n\n[Note]\nwhy\n\n[Place]\nA::b()"},
      {makeFormattedException("A::b", "failed to open file.", L"%s", L"/tmp/x%d"),
       "failed to open file.\n\n[Note]\n/tmp/x%d\n\n[Place]\nA::b()"},
      {makeHresultException("F", "A::b", static_cast<HRESULT>(0x887A1234)),
       "F() failed.\n\n[Note]\nHRESULT: 0x887A1234\nunknown error\n\n[Place]\nA::b()"},
      {makeCreateDirectoryException(5),
       "SHCreateDirectory() failed.\n\n[Note]\nHRESULT: 0x80070005\nAccess is denied.\n\n[Place]\n"
       "System::File::createDirectory()"},
  };
  for (const auto& c : cases) EXPECT_EQ(std::string(c.e.what()), c.text);
}

TEST(Exception, Win32CodesBecomeHresults) {
  EXPECT_EQ(static_cast<std::uint32_t>(hresultFromWin32(2)), 0x80070002u);
  EXPECT_EQ(static_cast<std::uint32_t>(hresultFromWin32(0x12345)), 0x80072345u);
  EXPECT_EQ(hresultFromWin32(0), 0);
  EXPECT_EQ(hresultFromWin32(-5), -5);
}

TEST(Exception, LongNotesAndTextsAreCut) {
  const std::wstring longNote(2000, L'n');
  const Exception e = makeFormattedException("P", "m", L"%s", longNote.c_str());
  EXPECT_EQ(std::string(e.what()).size(), 1023u);
  EXPECT_EQ(std::string(e.what()).find("[Place]"), std::string::npos);
  const std::string longMessage(1500, 'm');
  EXPECT_EQ(std::string(makeException("P", longMessage.c_str()).what()).size(), 1023u);
}

TEST(Exception, StructuredTexts) {
  TestSupport::LogCapture log;
  ExceptionReport report;
  report.address = reinterpret_cast<void*>(0x7FF6ABCD1234ull);
  report.code = 0xC0000005u;
  report.module = "plugin.tvi2";
  EXPECT_EQ(std::string(makeStructuredException("lua.pcall", "Script::X::run", report).what()),
            "lua.pcall() structured exception\n\n[Note]\nCode: 0xC0000005\nAddress 0x00007FF6ABCD1234\n"
            "Module: plugin.tvi2\n\n[Place]\nScript::X::run()");
  EXPECT_EQ(log.ofType("ERROR").back().message,
            "lua.pcall() structured exception in Script::X::run() [Code: 0xC0000005 Address: 0x00007FF6ABCD1234 "
            "Module: plugin.tvi2]");
  EXPECT_EQ(std::string(makePluginStructuredException("f", "P::q", report, L"/p/プラグイン.tvi2").what()),
            "f() structured exception\n\n[Note]\nCode: 0xC0000005\nAddress 0x00007FF6ABCD1234\n"
            "Module: plugin.tvi2\n\n[Place]\nP::q()\n\n[Plugin]\n/p/プラグイン.tvi2");
}

TEST(StructuredGuard, FaultsBecomeExceptionsAndTheProcessGoesOn) {
  struct Case {
    int (*fault)();
    std::uint32_t code;
  };
  const Case cases[] = {{&TestSupport::readNowhere, 0xC0000005u}, {&TestSupport::divideByZero, 0xC0000094u}};
  for (const auto& c : cases) {
    try {
      guardedCall("proc", "Plugin::Test::call", [&] { return c.fault(); });
      FAIL() << "no exception";
    } catch (const std::exception& e) {
      const std::string text = e.what();
      EXPECT_NE(text.find("proc() structured exception"), std::string::npos) << text;
      EXPECT_NE(text.find(format("Code: 0x%08X", c.code)), std::string::npos) << text;
      // The fault lies in this test program, so its module is named.
      EXPECT_NE(text.find("Module: test_system"), std::string::npos) << text;
      EXPECT_NE(text.find("[Place]\nPlugin::Test::call()"), std::string::npos) << text;
    }
  }
  // Guards still work after a fault, and results pass through.
  EXPECT_EQ(guardedCall("f", "P", [] { return 42; }), 42);
}

TEST(StructuredGuard, AddressOutsideEveryModuleIsUnknownAndPluginPathIsNamed) {
  auto jumpNowhere = [] {
    auto fn = reinterpret_cast<void (*)()>(reinterpret_cast<void*>(0x10));
    fn();
  };
  const std::wstring plugin = L"/plugins/x.tvi2";
  try {
    guardedCall("(INPUT_PLUGIN_TABLE*(*)())proc", "Plugin::ExternalInputPlugin::ExternalInputPlugin", jumpNowhere,
                &plugin);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    const std::string text = e.what();
    EXPECT_NE(text.find("Address 0x0000000000000010\nModule: unknown"), std::string::npos) << text;
    EXPECT_NE(text.find("\n\n[Plugin]\n/plugins/x.tvi2"), std::string::npos) << text;
  }
}

TEST(StructuredGuard, ThreadEndPutsBackTheSignalStackTheGuardFound) {
  // A thread with an alternate stack of its own, which the guard replaces
  // while the thread lives; the guard's stack is freed at thread end, so
  // the thread's must be back in place by then.
  std::vector<char> own(64 * 1024);
  void* atEnd = nullptr;
  std::thread([&] {
    stack_t mine{};
    mine.ss_sp = own.data();
    mine.ss_size = own.size();
    // Made before the guard's stack, so destroyed after it. It puts back
    // whatever the thread started with (a sanitizer's stack, say).
    struct Probe {
      void** seen;
      stack_t first{};
      ~Probe() {
        stack_t now{};
        sigaltstack(nullptr, &now);
        *seen = (now.ss_flags & SS_DISABLE) != 0 ? nullptr : now.ss_sp;
        first.ss_flags &= ~SS_ONSTACK;
        sigaltstack(&first, nullptr);
      }
    };
    thread_local Probe probe{&atEnd};
    ASSERT_EQ(sigaltstack(&mine, &probe.first), 0);
    EXPECT_EQ(guardedCall("f", "P", [] { return 1; }), 1);
    stack_t during{};
    sigaltstack(nullptr, &during);
    EXPECT_NE(during.ss_sp, own.data());
  }).join();
  EXPECT_EQ(atEnd, own.data());
}

TEST(StructuredGuard, OrdinaryExceptionsPassThrough) {
  EXPECT_THROW(guardedCall("f", "P", [] { throw std::logic_error("x"); }), std::logic_error);
}
