#pragma once
// Where an object is drawn: the placement that output and control effects
// report, and the matrices that drawing and the camera's depth order derive
// from it.
#include <cmath>
#include <cstdint>
#include <memory>

namespace Media {
class RenderBuffer;
}
namespace Edit {
class Object;
}
namespace Platform::Gpu {
class SamplerState;
}

namespace Effect {

class CameraControl;
class GroupControl;

// A 4 x 4 matrix of row vectors: a point p maps to p * M.
struct Matrix4 {
  float m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  static Matrix4 translation(float x, float y, float z) {
    Matrix4 r;
    r.m[3][0] = x, r.m[3][1] = y, r.m[3][2] = z;
    return r;
  }
  static Matrix4 scaling(float x, float y, float z) {
    Matrix4 r;
    r.m[0][0] = x, r.m[1][1] = y, r.m[2][2] = z;
    return r;
  }
  // Angles in degrees.
  static Matrix4 rotationX(float degrees) {
    const float a = degrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
    Matrix4 r;
    r.m[1][1] = c, r.m[1][2] = s, r.m[2][1] = -s, r.m[2][2] = c;
    return r;
  }
  static Matrix4 rotationY(float degrees) {
    const float a = degrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
    Matrix4 r;
    r.m[0][0] = c, r.m[0][2] = -s, r.m[2][0] = s, r.m[2][2] = c;
    return r;
  }
  static Matrix4 rotationZ(float degrees) {
    const float a = degrees * 0.017453292f, c = std::cos(a), s = std::sin(a);
    Matrix4 r;
    r.m[0][0] = c, r.m[0][1] = s, r.m[1][0] = -s, r.m[1][1] = c;
    return r;
  }
  Matrix4 operator*(const Matrix4& b) const {
    Matrix4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        float sum = 0;
        for (int k = 0; k < 4; ++k) sum += m[i][k] * b.m[k][j];
        r.m[i][j] = sum;
      }
    return r;
  }
  void transform(const float in[4], float out[4]) const {
    for (int j = 0; j < 4; ++j) out[j] = in[0] * m[0][j] + in[1] * m[1][j] + in[2] * m[2][j] + in[3] * m[3][j];
  }
};

// Where and how an output draws its object.
struct OutputView {
  float x = 0, y = 0, z = 0;
  float rotationX = 0, rotationY = 0, rotationZ = 0;
  float scaleX = 1, scaleY = 1, scaleZ = 1;
  float centerX = 0, centerY = 0, centerZ = 0;
  float alpha = 1;
  float materialValue = 0.7f;
  std::int32_t blend = 0;
  Platform::Gpu::SamplerState* sampler = nullptr;
  std::uint8_t culling = 0;
  std::int32_t billboard = 0;
  Media::RenderBuffer* target = nullptr;
  std::shared_ptr<Edit::Object> cameraObject;
  std::shared_ptr<Edit::Object> groupObject;
  // Kept for effects that hold their control effects directly.
  std::shared_ptr<CameraControl> camera;
  std::shared_ptr<GroupControl> group;

  Matrix4 getRotationMatrix() const {
    return Matrix4::scaling(scaleX, scaleY, scaleZ) * Matrix4::rotationZ(rotationZ) * Matrix4::rotationY(rotationY) *
           Matrix4::rotationX(rotationX);
  }
  Matrix4 getLocalMatrix() const {
    return Matrix4::translation(-centerX, -centerY, -centerZ) * getRotationMatrix() * Matrix4::translation(x, y, z);
  }
  // Clip space of a frame target of that size, w = 1024 at the object.
  Matrix4 getScreenMatrix(float width, float height) const {
    Matrix4 p;
    p.m[0][0] = 2048 / width;
    p.m[1][1] = -2048 / height;
    p.m[2][2] = 0;
    p.m[2][3] = 1;
    p.m[3][2] = 51.2f;
    p.m[3][3] = 0;
    return Matrix4::translation(-x, -y, 1024) * p * Matrix4::translation(2 * x / width, -2 * y / height, 0);
  }
};

}  // namespace Effect
