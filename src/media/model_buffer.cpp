#include "media/model_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "effect/render_context.h"
#include "media/neighbours.h"
#include "media/shader.h"
#include "media/state_list.h"
#include "media/vertex_list.h"
#include "system/exception.h"
#include "system/file.h"
#include "system/file_name.h"
#include "system/log.h"
#include "system/text.h"

namespace Media {

namespace {

constexpr const char* kLoadPlace = "Media::ModelLoaderObj::loadFromFile";

// The standard library's conversions, with their texts.
float toFloat(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const float value = std::strtof(begin, &end);
  if (end == begin) throw std::invalid_argument("invalid stof argument");
  if (errno == ERANGE) throw std::out_of_range("stof argument out of range");
  return value;
}

std::int32_t toInt(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(begin, &end, 10);
  if (end == begin) throw std::invalid_argument("invalid stoi argument");
  if (errno == ERANGE || value < INT32_MIN || value > INT32_MAX) throw std::out_of_range("stoi argument out of range");
  return static_cast<std::int32_t>(value);
}

// A 1-based index of a face vertex made 0-based; the lowest number stays
// the lowest (and is refused as an index) rather than wrapping.
std::int32_t toIndex(const std::string& text) {
  const std::int32_t value = toInt(text);
  return value == INT32_MIN ? value : value - 1;
}

bool isNumber(const std::string& token) {
  const char* begin = token.c_str();
  char* end = nullptr;
  std::strtof(begin, &end);
  return end != begin && *end == '\0';
}

// Tokens between blanks; runs of blanks or tabs separate like one.
std::vector<std::string> tokenize(const std::string& text) {
  std::vector<std::string> tokens;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < text.size() && text[i] != ' ' && text[i] != '\t') ++i;
    if (i > start) tokens.push_back(text.substr(start, i - start));
  }
  return tokens;
}

// Files written on Windows separate folders with backslashes.
std::wstring fileNameToWide(const std::string& name) {
  return System::FileName::toSlashes(System::isValidUtf8(name) ? System::toWide(name) : System::ansiToWide(name));
}

// Calls visit(keyword, arguments) for every line of a text file: leading
// blanks and tabs skipped, the keyword up to the first character below
// "!", the arguments after it past one blank. False when it cannot be read:
// only a regular file of bounded size is (a device named as a material
// library would never end).
template <typename Visit>
bool forEachLine(const std::wstring& path, Visit&& visit) {
  std::string bytes;
  if (!System::readFileBytes(path, bytes)) return false;
  std::string_view rest(bytes);
  while (!rest.empty()) {
    const std::size_t newline = rest.find('\n');
    std::string_view line = rest.substr(0, newline);
    rest.remove_prefix(newline == std::string_view::npos ? rest.size() : newline + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // files written with CRLF
    std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;
    std::size_t end = start;
    while (end < line.size() && static_cast<unsigned char>(line[end]) >= '!') ++end;
    const std::string keyword(line.substr(start, end - start));
    if (keyword.empty()) continue;
    const std::string arguments(end < line.size() ? line.substr(end + 1) : std::string_view());
    visit(keyword, arguments);
  }
  return true;
}

}  // namespace

std::size_t ModelLoaderObj::Fnv1a::operator()(const std::string& key) const {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const char c : key) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ull;
  }
  return static_cast<std::size_t>(hash);
}

ModelLoaderObj::Group& ModelLoaderObj::newGroup() {
  groups_.emplace_back();
  currentGroup_ = static_cast<std::ptrdiff_t>(groups_.size()) - 1;
  return groups_.back();
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::loadFromFile(const std::wstring& path, bool adjust) {
  std::wstring expanded = path;
  System::FileName::expandVariable(expanded);
  const std::wstring directory = System::FileName::getDirectory(expanded);
  folder_ = directory.empty() ? std::wstring() : directory + L"/";
  positions_.clear();
  textureCoordinates_.clear();
  normals_.clear();
  groups_.clear();
  materials_.clear();
  currentGroup_ = -1;
  currentMaterial_ = nullptr;
  adjust_ = adjust;
  if (System::File::isDirectory(expanded) ||
      !forEachLine(expanded, [this](const std::string& keyword, const std::string& arguments) {
        parseLine(keyword, arguments);
      })) {
    throw System::makeException(kLoadPlace, "obj file read failed");
  }
  return build();
}

void ModelLoaderObj::parseLine(const std::string& keyword, const std::string& arguments) {
  if (keyword == "mtllib") {
    std::wstring library = folder_ + fileNameToWide(arguments);
    System::FileName::expandVariable(library);
    parseMaterial(library);
    return;
  }
  const std::vector<std::string> tokens = tokenize(arguments);
  if (keyword == "v") {
    if (tokens.size() >= 3) positions_.push_back({toFloat(tokens[0]), -toFloat(tokens[1]), toFloat(tokens[2])});
  } else if (keyword == "vt") {
    if (tokens.size() >= 2) textureCoordinates_.push_back({toFloat(tokens[0]), toFloat(tokens[1])});
  } else if (keyword == "vn") {
    if (tokens.size() >= 3) normals_.push_back({toFloat(tokens[0]), -toFloat(tokens[1]), toFloat(tokens[2])});
  } else if (keyword == "g") {
    if (tokens.empty()) return;
    if (currentGroup_ < 0 || !groups_[currentGroup_].faceVertices.empty()) newGroup();
  } else if (keyword == "usemtl") {
    if (tokens.empty()) return;
    if (currentGroup_ < 0 || !groups_[currentGroup_].faceVertices.empty()) newGroup();
    groups_[currentGroup_].material = tokens[0];
  } else if (keyword == "f") {
    Group& group = currentGroup_ < 0 ? newGroup() : groups_[currentGroup_];
    std::vector<FaceVertex> vertices;
    for (const std::string& token : tokens) {
      // position/texture/normal; an empty texture part means none, the
      // normal part is required.
      const std::size_t slash1 = token.find('/');
      const std::size_t slash2 = slash1 == std::string::npos ? std::string::npos : token.find('/', slash1 + 1);
      FaceVertex vertex{};
      vertex.position = toIndex(token.substr(0, slash1));
      const std::string texture =
          slash1 == std::string::npos ? std::string() : token.substr(slash1 + 1, slash2 - slash1 - 1);
      vertex.texture = (slash1 != std::string::npos && texture.empty()) ? -1 : toIndex(texture);
      vertex.normal = toIndex(slash2 == std::string::npos ? std::string() : token.substr(slash2 + 1));
      vertices.push_back(vertex);
    }
    for (std::size_t i = 2; i < vertices.size(); ++i) {
      group.faceVertices.push_back(vertices[0]);
      group.faceVertices.push_back(vertices[i - 1]);
      group.faceVertices.push_back(vertices[i]);
    }
  }
}

void ModelLoaderObj::parseMaterial(const std::wstring& libraryPath) {
  currentMaterial_ = nullptr;
  if (System::File::isDirectory(libraryPath) ||
      !forEachLine(libraryPath, [this](const std::string& keyword, const std::string& arguments) {
        parseMaterialLine(keyword, arguments);
      })) {
    throw System::makeException("Media::ModelLoaderObj::parseMaterial", "mtllib file read failed");
  }
}

void ModelLoaderObj::parseMaterialLine(const std::string& keyword, const std::string& arguments) {
  if (keyword == "newmtl") {
    parseMaterialNew(tokenize(arguments));
  } else if (keyword[0] == 'K') {
    parseMaterialK(keyword, tokenize(arguments));
  } else if (keyword[0] == 'T' || keyword[0] == 'd') {
    // Every such statement's argument is read as a number first, even when
    // the statement is then ignored.
    const float value = toFloat(arguments);
    if (keyword == "d") getCurrentMaterial().alpha = value;
    if (keyword == "Tr") getCurrentMaterial().alpha = 1.0f - value;
  } else if (keyword == "map_Kd") {
    const std::string file = parseMaterialMapOption(arguments);
    getCurrentMaterial().texture = file;
  }
}

void ModelLoaderObj::parseMaterialNew(const std::vector<std::string>& tokens) {
  if (tokens.empty()) throw System::makeException("Media::ModelLoaderObj::parseMaterialNew", "invalid newmtl params");
  currentMaterial_ = &materials_.try_emplace(tokens[0]).first->second;
}

void ModelLoaderObj::parseMaterialK(const std::string& keyword, const std::vector<std::string>& tokens) {
  if (keyword != "Kd") return;
  if (tokens.size() < 3) throw System::makeException("Media::ModelLoaderObj::parseMaterialK", "invalid Kd params");
  Material& material = getCurrentMaterial();
  material.r = toFloat(tokens[0]);
  material.g = toFloat(tokens[1]);
  material.b = toFloat(tokens[2]);
}

std::string ModelLoaderObj::parseMaterialMapOption(const std::string& arguments) {
  std::string rest = arguments;
  const auto skipBlanks = [](std::string& text) { text.erase(0, std::min(text.find_first_not_of(" \t"), text.size())); };
  const auto takeToken = [&skipBlanks](std::string& text) {
    skipBlanks(text);
    const std::size_t end = std::min(text.find_first_of(" \t"), text.size());
    std::string token = text.substr(0, end);
    return token;
  };
  skipBlanks(rest);
  while (!rest.empty() && rest[0] == '-') {
    const std::string name = takeToken(rest);
    if (name != "-o" && name != "-s" && name != "-t")
      throw System::makeException("Media::ModelLoaderObj::parseMaterialMapOption", "invalid map option");
    rest.erase(0, name.size());
    for (int i = 0; i < 3; ++i) {
      std::string probe = rest;
      const std::string token = takeToken(probe);
      if (token.empty() || !isNumber(token)) break;
      skipBlanks(rest);
      rest.erase(0, token.size());
    }
    skipBlanks(rest);
  }
  return rest;
}

ModelLoaderObj::Material& ModelLoaderObj::getCurrentMaterial() {
  if (currentMaterial_ == nullptr) throw System::makeException("Media::ModelLoaderObj::getCurrentMaterial", "invalid material");
  return *currentMaterial_;
}

std::shared_ptr<ModelBuffer> ModelLoaderObj::build() {
  if (groups_.empty()) throw System::makeException(kLoadPlace, "no model object");
  std::shared_ptr<Platform::Gpu::SamplerState> sampler;
  if (Shader::SamplerStateList* samplers = neighbours().shared.samplerStates) sampler = samplers->get(2);
  const auto extensionCheck = neighbours().isTextureExtension;

  auto model = std::make_shared<ModelBuffer>();
  for (const Group& group : groups_) {
    ModelBuffer::Part& part = model->parts.emplace_back();
    part.sampler = sampler;
    if (!group.material.empty()) {
      const auto found = materials_.find(group.material);
      if (found == materials_.end()) throw std::out_of_range("invalid unordered_map<K, T> key");
      const Material& material = found->second;
      part.r = material.r;
      part.g = material.g;
      part.b = material.b;
      part.a = material.alpha;
      if (!material.texture.empty()) {
        const std::wstring texture = folder_ + fileNameToWide(material.texture);
        const std::wstring extension = System::FileName::getExtension(texture);
        if ((extensionCheck == nullptr || extensionCheck(extension)) && System::File::isFile(texture)) {
          part.texture = texture;
        } else {
          System::Log::warnW(kLoadPlace, L"map file not available : %s", texture.c_str());
        }
      }
    }
    const std::size_t count = group.faceVertices.size();
    part.vertices.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
      const FaceVertex& face = group.faceVertices[adjust_ ? count - 1 - i : i];
      if (face.position < 0 || static_cast<std::size_t>(face.position) >= positions_.size())
        throw System::makeFormattedException(kLoadPlace, "invalid vertex index", L"%d", face.position);
      if (face.texture >= 0 && static_cast<std::size_t>(face.texture) >= textureCoordinates_.size())
        throw System::makeFormattedException(kLoadPlace, "invalid texture index", L"%d", face.texture);
      if (face.normal < 0 || static_cast<std::size_t>(face.normal) >= normals_.size())
        throw System::makeFormattedException(kLoadPlace, "invalid normal index", L"%d", face.normal);
      const Vec3& p = positions_[face.position];
      const Vec2 uv = face.texture < 0 ? Vec2{0.0f, 0.0f} : textureCoordinates_[face.texture];
      const Vec3& n = normals_[face.normal];
      ModelBuffer::Vertex vertex{p.x, p.y, p.z, uv.u, uv.v, n.x, n.y, n.z};
      if (adjust_) {
        vertex.z = -vertex.z;
        vertex.nz = -vertex.nz;
        vertex.v = 1.0f - vertex.v;
      }
      part.vertices.push_back(vertex);
    }
  }
  return model;
}

std::shared_ptr<ModelBuffer> loadModel(const std::wstring& path, bool adjust) {
  if (!isModelFile(path)) return nullptr;
  try {
    ModelLoaderObj loader;
    return loader.loadFromFile(path, adjust);
  } catch (const std::exception&) {
    // The model input then draws nothing.
    return nullptr;
  }
}

std::shared_ptr<VertexList> makePartVertexList(const ModelBuffer::Part& part, bool textured) {
  if (textured) {
    auto list = std::make_shared<VertexListTrianglePosUvNorm>();
    list->vertices.reserve(part.vertices.size());
    for (const ModelBuffer::Vertex& v : part.vertices)
      list->vertices.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, v.u, v.v, 1.0f, 0.0f});
    return list;
  }
  auto list = std::make_shared<VertexListTrianglePosColorNorm>();
  list->vertices.reserve(part.vertices.size());
  for (const ModelBuffer::Vertex& v : part.vertices)
    list->vertices.push_back({v.x, v.y, v.z, v.nx, v.ny, v.nz, part.r, part.g, part.b, part.a});
  return list;
}

void ModelBuffer::render(Render::RenderObject context, const TextureSource& textures, const Draw& draw) const {
  const float zoomX = context.zoomX, zoomY = context.zoomY, zoomZ = context.zoomZ, alpha = context.alpha;
  for (const Part& part : parts) {
    const std::shared_ptr<ResourceBuffer> texture = part.texture.empty() ? nullptr : textures(part.texture);
    context.vertexList = makePartVertexList(part, texture != nullptr);
    if (context.vertexList->isEmpty()) continue;
    context.sampler = part.sampler.get();
    context.zoomX = zoomX * part.scaleX;
    context.zoomY = zoomY * part.scaleY;
    context.zoomZ = zoomZ * part.scaleZ;
    // A coloured list carries the part's alpha in its vertices already.
    context.alpha = texture != nullptr ? alpha * part.a : alpha;
    draw(context, texture.get());
  }
}

bool isModelFile(const std::wstring& path) { return System::FileName::getExtension(path) == L"obj"; }

}  // namespace Media
