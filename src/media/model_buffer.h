#pragma once
// 3-D models of the model input: Wavefront OBJ files with their MTL
// material libraries, read into one part per group.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gpu/gpu.h"

namespace Media {
class VertexList;
}

namespace Render {
struct RenderObject;
}

namespace Media {

class ResourceBuffer;

class ModelBuffer {
 public:
  struct Vertex {
    float x, y, z;
    float u, v;
    float nx, ny, nz;
  };
  struct Part {
    std::vector<Vertex> vertices;  // three per triangle
    std::wstring texture;          // empty: untextured
    float r = 0.5f, g = 0.5f, b = 0.5f, a = 1.0f;
    float scaleX = 100.0f, scaleY = 100.0f, scaleZ = 100.0f;  // model units to pixels
    std::shared_ptr<Platform::Gpu::SamplerState> sampler;    // linear, wrap
  };
  std::vector<Part> parts;

  // The texture of a path; none when it cannot be read.
  using TextureSource = std::function<std::shared_ptr<ResourceBuffer>(const std::wstring& path)>;
  // Draws the context's object with a vertex list and the texture (or none)
  // through its output.
  using Draw = std::function<void(Render::RenderObject& context, ResourceBuffer* texture)>;
  // Draws every part in order as the context's vertex list, with the
  // part's sampler, its scale to pixels and its colour; the context is a
  // copy, so the caller's stays as it was.
  void render(Render::RenderObject context, const TextureSource& textures, const Draw& draw) const;
};

// One part as a triangle list with normals: textured (alpha 1) when it has a
// texture, else in its colour.
std::shared_ptr<VertexList> makePartVertexList(const ModelBuffer::Part& part, bool textured);

// One load of an OBJ file.
class ModelLoaderObj {
 public:
  // Throws on unreadable files and malformed statements. With adjust the
  // triangles' winding, z and v are flipped.
  std::shared_ptr<ModelBuffer> loadFromFile(const std::wstring& path, bool adjust);
  // Reads one MTL file into the materials.
  void parseMaterial(const std::wstring& libraryPath);

 private:
  struct FaceVertex {
    std::int32_t position, texture, normal;
  };
  struct Group {
    std::string material;
    std::vector<FaceVertex> faceVertices;
  };
  struct Material {
    std::string texture;
    float r = 0.5f, g = 0.5f, b = 0.5f;
    float alpha = 1.0f;
  };
  struct Fnv1a {
    std::size_t operator()(const std::string& key) const;
  };
  struct Vec3 {
    float x, y, z;
  };
  struct Vec2 {
    float u, v;
  };

  void parseLine(const std::string& keyword, const std::string& arguments);
  void parseMaterialLine(const std::string& keyword, const std::string& arguments);
  void parseMaterialNew(const std::vector<std::string>& tokens);
  void parseMaterialK(const std::string& keyword, const std::vector<std::string>& tokens);
  std::string parseMaterialMapOption(const std::string& arguments);
  Material& getCurrentMaterial();
  Group& newGroup();
  std::shared_ptr<ModelBuffer> build();

  std::wstring folder_;
  std::vector<Vec3> positions_;
  std::vector<Vec2> textureCoordinates_;
  std::vector<Vec3> normals_;
  std::vector<Group> groups_;
  std::unordered_map<std::string, Material, Fnv1a> materials_;
  std::ptrdiff_t currentGroup_ = -1;  // index into groups_
  Material* currentMaterial_ = nullptr;
  bool adjust_ = false;
};

// The model of an OBJ file, or none when the file is not one or cannot be
// read.
std::shared_ptr<ModelBuffer> loadModel(const std::wstring& path, bool adjust);
// Whether the lower-cased extension is "obj".
bool isModelFile(const std::wstring& path);

}  // namespace Media
