// OBJ models with their material libraries: faces, groups, materials,
// texture options, the adjusted orientation and every malformed input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "media/model_buffer.h"
#include "media/neighbours.h"
#include "support/bounded_child.h"
#include "support/test_support.h"
#include "system/installer.h"
#include "system/text.h"

namespace {

using Media::ModelBuffer;

class ModelLoaderTest : public ::testing::Test {
 protected:
  std::wstring write(const std::string& name, const std::string& text) {
    TestSupport::writeFile(dir_ / name, text);
    return System::toWide((dir_ / name).string());
  }
  std::shared_ptr<ModelBuffer> load(const std::string& obj, bool adjust = false) {
    return Media::ModelLoaderObj().loadFromFile(write("model.obj", obj), adjust);
  }
  std::string error(const std::string& obj) {
    return TestSupport::exceptionText([&] { load(obj); });
  }

  TestSupport::TempDir dir_;
};

// Three positions, two texture coordinates and a normal shared by the faces.
const std::string kQuadVertices =
    "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 1\n"
    "vt 0.25 0.5\nvt 0.75 1\n"
    "vn 0 1 -1\n";

std::vector<float> xs(const ModelBuffer::Part& part) {
  std::vector<float> out;
  for (const auto& v : part.vertices) out.push_back(v.x + 10 * v.y);
  return out;
}

TEST_F(ModelLoaderTest, PolygonsBecomeFansOfTrianglesWithDefaultColour) {
  const auto model = load(kQuadVertices + "f 1/1/1 2/2/1 3/1/1 4/2/1\n");
  ASSERT_EQ(model->parts.size(), 1u);
  const ModelBuffer::Part& part = model->parts[0];
  // (1, 2, 3) and (1, 3, 4); y is negated on reading.
  EXPECT_THAT(xs(part), ::testing::ElementsAre(0, 1, -9, 0, -9, -10));
  EXPECT_EQ(part.vertices[1].u, 0.75f);
  EXPECT_EQ(part.vertices[1].v, 1.0f);
  EXPECT_EQ(part.vertices[3].z, 0.0f);
  EXPECT_EQ(part.vertices[5].z, 1.0f);
  EXPECT_EQ(part.vertices[0].ny, -1.0f);
  EXPECT_EQ(part.vertices[0].nz, -1.0f);
  EXPECT_EQ(std::vector<float>({part.r, part.g, part.b, part.a}), std::vector<float>({0.5f, 0.5f, 0.5f, 1.0f}));
  EXPECT_EQ(std::vector<float>({part.scaleX, part.scaleY, part.scaleZ}), std::vector<float>({100, 100, 100}));
  EXPECT_TRUE(part.texture.empty());

  // Without a texture part the coordinate is (0, 0); a negative one too.
  const auto plain = load(kQuadVertices + "f 1//1 2//1 3/-1/1\n");
  for (const auto& v : plain->parts[0].vertices) EXPECT_EQ(std::make_pair(v.u, v.v), std::make_pair(0.0f, 0.0f));
  // Fewer than three vertices add nothing; CRLF line ends and runs of
  // blanks read like single ones.
  const auto sparse = load("v 0  0\t0\r\nv 1 0 0\r\nv 1 1 0\r\nvn 0 0 1\r\nf 1//1 2//1\r\nf  1//1 2//1   3//1\r\n");
  EXPECT_EQ(sparse->parts[0].vertices.size(), 3u);
}

TEST_F(ModelLoaderTest, GroupsAndMaterialsMakeParts) {
  write("lib.mtl",
        "newmtl red\nKd 1 0 0\nd 0.5\nKs 9 9 9\nillum 2\n"
        "newmtl blue\nKd 0 0 1\nTr 0.5\n"
        "newmtl unused\n");
  const auto model = load("mtllib lib.mtl\n" + kQuadVertices +
                          "usemtl red\nusemtl blue\nf 1//1 2//1 3//1\n"  // one part: the second name wins
                          "g second\nf 1//1 3//1 4//1\n"                   // a g after faces starts a part
                          "usemtl red\n");
  ASSERT_EQ(model->parts.size(), 3u);
  EXPECT_EQ(std::vector<float>({model->parts[0].r, model->parts[0].g, model->parts[0].b, model->parts[0].a}),
            std::vector<float>({0, 0, 1, 0.5f}));
  EXPECT_EQ(model->parts[1].r, 0.5f);
  EXPECT_EQ(model->parts[2].r, 1.0f);
  EXPECT_EQ(model->parts[2].a, 0.5f);
  EXPECT_TRUE(model->parts[2].vertices.empty());

  // A g right after another g or at the start keeps the empty group.
  EXPECT_EQ(load("g a\ng b\n" + kQuadVertices + "f 1//1 2//1 3//1\n")->parts.size(), 1u);
}

TEST_F(ModelLoaderTest, AdjustFlipsWindingDepthAndV) {
  const auto model = load(kQuadVertices + "f 1/1/1 2/2/1 4/1/1\n", true);
  const auto& v = model->parts[0].vertices;
  ASSERT_EQ(v.size(), 3u);
  EXPECT_THAT(xs(model->parts[0]), ::testing::ElementsAre(-10, 1, 0));
  EXPECT_EQ(v[0].z, -1.0f);
  EXPECT_EQ(v[0].nz, 1.0f);
  EXPECT_EQ(v[1].v, 0.0f);   // 1 - 1
  EXPECT_EQ(v[0].v, 0.5f);   // 1 - 0.5
}

TEST_F(ModelLoaderTest, TextureMapsWithOptions) {
  TestSupport::writeFile(dir_ / "wood.png", "png");
  write("lib.mtl",
        "newmtl a\nmap_Kd -s 1 2 3 -o 0.5 wood.png\n"
        "newmtl b\nmap_Kd missing.png\n"
        "newmtl c\nmap_Kd -t 1 -s wood.png\n");
  const std::string faces = "usemtl a\nf 1//1 2//1 3//1\nusemtl b\nf 1//1 2//1 3//1\nusemtl c\nf 1//1 2//1 3//1\n";
  TestSupport::LogCapture log;
  const auto model = load("mtllib lib.mtl\n" + kQuadVertices + faces);
  const std::wstring wood = System::toWide((dir_ / "wood.png").string());
  EXPECT_EQ(model->parts[0].texture, wood);
  EXPECT_EQ(model->parts[1].texture, L"");
  EXPECT_EQ(model->parts[2].texture, wood);
  const auto warnings = log.ofType("WARN");
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].message, "map file not available : " + (dir_ / "missing.png").string());

  // An extension the input service does not read is not taken.
  System::Installer input(Media::neighbours().isTextureExtension,
                          [](const std::wstring& extension) { return extension == L"bmp"; });
  EXPECT_EQ(load("mtllib lib.mtl\n" + kQuadVertices + faces)->parts[0].texture, L"");
}

// Files written on Windows name their library and maps with backslashes.
TEST_F(ModelLoaderTest, BackslashesInLibraryAndMapNamesAreFolderSeparators) {
  std::filesystem::create_directories(dir_.path() / "sub");
  std::filesystem::create_directories(dir_.path() / "maps");
  TestSupport::writeFile(dir_.path() / "maps" / "wood.png", "png");
  write("sub/lib.mtl", "newmtl a\nKd 1 0 0\nmap_Kd maps\\wood.png\n");
  const auto model = load("mtllib sub\\lib.mtl\n" + kQuadVertices + "usemtl a\nf 1//1 2//1 3//1\n");
  ASSERT_EQ(model->parts.size(), 1u);
  EXPECT_EQ(model->parts[0].r, 1.0f);
  EXPECT_EQ(model->parts[0].texture, System::toWide((dir_.path() / "maps" / "wood.png").string()));
}

TEST_F(ModelLoaderTest, MalformedInputFailsWithItsMessage) {
  write("options.mtl", "newmtl a\nmap_Kd -x 1 wood.png\n");
  write("disp.mtl", "newmtl a\ndisp height.png\n");
  write("nokd.mtl", "newmtl a\nKd 1 0\n");
  write("nonew.mtl", "newmtl\n");
  write("nocurrent.mtl", "Kd 1 1 1\n");
  write("huge.mtl", "newmtl a\nd 1e999\n");
  struct Case {
    std::string obj;
    std::string text;
  };
  const std::string place = "\n\n[Place]\nMedia::ModelLoaderObj::";
  const Case cases[] = {
      {kQuadVertices + "f 1 2 3\n", "invalid stoi argument"},
      {kQuadVertices + "f 1/1 2/1 3/1\n", "invalid stoi argument"},
      {"v 1 x 0\n", "invalid stof argument"},
      {kQuadVertices + "f 1//1 2//1 9//1\n", "invalid vertex index\n\n[Note]\n8" + place + "loadFromFile()"},
      {kQuadVertices + "f -1//1 2//1 3//1\n", "invalid vertex index\n\n[Note]\n-2" + place + "loadFromFile()"},
      {kQuadVertices + "f -2147483648//1 2//1 3//1\n",
       "invalid vertex index\n\n[Note]\n-2147483648" + place + "loadFromFile()"},
      {kQuadVertices + "f 1/3/1 2//1 3//1\n", "invalid texture index\n\n[Note]\n2" + place + "loadFromFile()"},
      {kQuadVertices + "f 1//2 2//1 3//1\n", "invalid normal index\n\n[Note]\n1" + place + "loadFromFile()"},
      {kQuadVertices, "no model object" + place + "loadFromFile()"},
      {"", "no model object" + place + "loadFromFile()"},
      {kQuadVertices + "usemtl nothing\nf 1//1 2//1 3//1\n", "invalid unordered_map<K, T> key"},
      {"mtllib absent.mtl\n", "mtllib file read failed" + place + "parseMaterial()"},
      {"mtllib options.mtl\n", "invalid map option" + place + "parseMaterialMapOption()"},
      {"mtllib disp.mtl\n", "invalid stof argument"},
      {"mtllib nokd.mtl\n", "invalid Kd params" + place + "parseMaterialK()"},
      {"mtllib nonew.mtl\n", "invalid newmtl params" + place + "parseMaterialNew()"},
      {"mtllib nocurrent.mtl\n", "invalid material" + place + "getCurrentMaterial()"},
      {"mtllib huge.mtl\n", "stof argument out of range"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error(c.obj), c.text) << c.obj;
    EXPECT_EQ(Media::loadModel(System::toWide((dir_ / "model.obj").string()), false), nullptr) << c.obj;
  }
  EXPECT_EQ(TestSupport::exceptionText([&] { Media::ModelLoaderObj().loadFromFile(L"/nonexistent/a.obj", false); }),
            "obj file read failed" + place + "loadFromFile()");
  EXPECT_EQ(TestSupport::exceptionText(
                [&] { Media::ModelLoaderObj().loadFromFile(System::toWide(dir_.path().string()), false); }),
            "obj file read failed" + place + "loadFromFile()");
}

TEST_F(ModelLoaderTest, OnlyRegularFilesAreRead) {
  // A small file naming a device or a pipe as its model or material
  // library must fail at once, not read for ever.
  ASSERT_EQ(mkfifo((dir_ / "pipe.mtl").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((dir_ / "pipe.obj").c_str(), 0600), 0);
  const std::string place = "\n\n[Place]\nMedia::ModelLoaderObj::";
  const std::string up = "../../../../../../../../../../../../../../../..";
  struct Case {
    std::wstring obj;
    std::string text;
  };
  const Case cases[] = {
      {write("zero.obj", "mtllib " + up + "/dev/zero\n"), "mtllib file read failed" + place + "parseMaterial()"},
      {write("piped.obj", "mtllib pipe.mtl\n"), "mtllib file read failed" + place + "parseMaterial()"},
      {L"/dev/zero", "obj file read failed" + place + "loadFromFile()"},
      {System::toWide((dir_ / "pipe.obj").string()), "obj file read failed" + place + "loadFromFile()"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int result = TestSupport::runBounded(
        [&] {
          const std::string text =
              TestSupport::exceptionText([&] { Media::ModelLoaderObj().loadFromFile(c.obj, false); });
          return text == c.text && !Media::loadModel(c.obj, false) ? 0 : 1;
        },
        std::uint64_t{512} << 20, 60);
    EXPECT_EQ(result, 0) << "1: another error; -1: ran out of memory or time";
  }
}

TEST_F(ModelLoaderTest, LoadModelOnlyReadsObjFiles) {
  const std::wstring obj = write("shape.OBJ", kQuadVertices + "f 1//1 2//1 3//1\n");
  const std::wstring other = write("shape.txt", kQuadVertices + "f 1//1 2//1 3//1\n");
  EXPECT_TRUE(Media::isModelFile(obj));
  EXPECT_FALSE(Media::isModelFile(other));
  EXPECT_FALSE(Media::isModelFile(L"obj"));
  ASSERT_NE(Media::loadModel(obj, false), nullptr);
  EXPECT_EQ(Media::loadModel(obj, false)->parts[0].vertices.size(), 3u);
  EXPECT_EQ(Media::loadModel(other, false), nullptr);
}

}  // namespace
