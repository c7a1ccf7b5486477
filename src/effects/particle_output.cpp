#include "effects/particle_output.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "effect/movement.h"
#include "media/gpu_image.h"
#include "media/vertex_list.h"
#include "system/hash_random.h"

namespace Effect {

namespace {

using System::HashRandom;

struct Vec3 {
  float x = 0, y = 0, z = 0;
  bool isZero() const { return x == 0 && y == 0 && z == 0; }
};

Vec3 normalize(const Vec3& v) {
  const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  if (length == 0) return {};
  return {v.x / length, v.y / length, v.z / length};
}

// The rotation about a unit axis (row vectors, left-handed: about +z it is
// Matrix4::rotationZ).
Matrix4 rotationAbout(const Vec3& n, float radians) {
  const float s = std::sin(radians), c = std::cos(radians), k = 1 - c;
  Matrix4 r;
  r.m[0][0] = c + n.x * n.x * k, r.m[0][1] = n.x * n.y * k + n.z * s, r.m[0][2] = n.x * n.z * k - n.y * s;
  r.m[1][0] = n.x * n.y * k - n.z * s, r.m[1][1] = c + n.y * n.y * k, r.m[1][2] = n.y * n.z * k + n.x * s;
  r.m[2][0] = n.x * n.z * k + n.y * s, r.m[2][1] = n.y * n.z * k - n.x * s, r.m[2][2] = c + n.z * n.z * k;
  return r;
}

// The image's quad centred on the origin.
std::shared_ptr<Media::VertexList> quadOf(const Media::ResourceBuffer& image) {
  auto quad = std::make_shared<Media::VertexListQuadPosUv>();
  const float w = static_cast<float>(image.width) / 2, h = static_cast<float>(image.height) / 2;
  quad->vertices = {{-w, -h, 0, 0, 0, 1, 0}, {w, -h, 0, 1, 0, 1, 0}, {w, h, 0, 1, 1, 1, 0}, {-w, h, 0, 0, 1, 1, 0}};
  return quad;
}

// An item's value at a frame: read once where the item does not move, as
// thousands of particles ask for it.
class ValueAt {
 public:
  ValueAt(const EffectItemNumber& item, const Render::RenderObject& context)
      : item_(item), context_(context), fixed_(item.movement == nullptr || item.movement == defaultNoMove) {
    if (fixed_) value_ = item.getValueAtTime(context, 0);
  }
  double operator()(double frame) const { return fixed_ ? value_ : item_.getValueAtTime(context_, frame); }

 private:
  const EffectItemNumber& item_;
  const Render::RenderObject& context_;
  bool fixed_;
  double value_ = 0;
};

}  // namespace

// One particle: its index, emission frame and age in seconds.
struct ParticleOutput::Emission {
  std::int32_t index;
  double frame;
  double age;
  std::int32_t seed;
};

// The items a particle reads, for one gather.
struct ParticleOutput::Values {
  Values(const ParticleOutput& e, const Render::RenderObject& c)
      : x(e.x, c), y(e.y, c), z(e.z, c), speed(e.speed, c), acceleration(e.acceleration, c),
        direction(e.direction, c), spread(e.spread, c), transparency(e.transparency, c),
        transparencySpeed(e.transparencySpeed, c), zoom(e.zoom, c), zoomSpeed(e.zoomSpeed, c), angle(e.angle, c),
        spin(e.spin, c), gravity(e.gravity, c), lifetime(e.lifetime, c) {}
  ValueAt x, y, z, speed, acceleration, direction, spread, transparency, transparencySpeed, zoom, zoomSpeed, angle,
      spin, gravity, lifetime;
};

OutputView ParticleOutput::getOutputView(Render::RenderObject& context) {
  OutputView view = getControlOutputView(context);
  if (blend.value != 0) view.blend = std::clamp(blend.value, 0, 23);
  // Not visibly fainter, but no longer counted as fully opaque.
  if (transparency.getValue(context) > 0) view.alpha *= 0.999999f;
  return view;
}

std::int32_t ParticleOutput::seedOf(const Render::RenderObject& context) {
  const auto layer = static_cast<std::uint32_t>(context.layer) * 65536u;
  return static_cast<std::int32_t>(layer ^ static_cast<std::uint32_t>(context.object->start));
}

std::int32_t ParticleOutput::gatherParticles(const Render::RenderObject& context, const Media::VertexList& shape,
                                             Media::VertexList& out) const {
  const double f = rate.getValue(context);
  if (f <= 0 || !context.object || !context.scene || context.scene->rate <= 0) return 0;
  const double start = context.object->start;
  const double emitted =
      (context.framePosition - start) * context.scene->scale / context.scene->rate * f;
  if (emitted < 0) return 0;
  // A leftover unfinished primitive would shift every particle after the
  // first.
  const std::shared_ptr<Media::VertexList> whole = shape.createEmpty();
  whole->append(shape, Matrix4{}.m, 1);
  whole->dropUnfinished();
  const double floor = std::floor(emitted);
  const double fraction = emitted - floor;
  const auto newest = static_cast<std::int64_t>(floor);
  const std::int32_t seed = seedOf(context);
  const Values values(*this, context);
  std::int32_t count = 0;
  for (std::int64_t i = 0; i < kMaxParticles && newest - i >= 0; ++i) {
    const auto n = static_cast<std::int32_t>(newest - i);
    const Emission particle{n, n / f * context.scene->rate / context.scene->scale + start,
                            static_cast<double>(i) / f + fraction / f, seed};
    emit(context, values, particle, *whole, out, count);
  }
  return count;
}

void ParticleOutput::emit(const Render::RenderObject& context, const Values& v, const Emission& particle,
                          const Media::VertexList& shape, Media::VertexList& out, std::int32_t& count) const {
  const double T = particle.frame, t = particle.age;
  const auto at = [&](const ValueAt& item) { return item(T); };
  const double life = at(v.lifetime);
  if (life > 0 && t > life) return;
  std::uint64_t h = HashRandom::hash(particle.seed, particle.index);
  const double scale = at(v.zoom) + at(v.zoomSpeed) * t;
  if (scale <= 0) return;
  const double transparent = at(v.transparency) + at(v.transparencySpeed) * t;
  if (transparent >= 100) return;
  const auto opacity = static_cast<float>(std::clamp(1 - transparent * 0.01, 0.0, 1.0));
  const double distance = at(v.speed) * t + at(v.acceleration) * 0.5 * t * t;
  const double drop = at(v.gravity) * 0.5 * t * t;
  h = HashRandom::next(h);
  const double theta =
      (at(v.direction) + (HashRandom::uniform(h) - 0.5) * at(v.spread)) * std::numbers::pi / 180;
  const auto spinAngle = static_cast<float>(at(v.angle) + at(v.spin) * 360 * t);

  double origin = T;
  if (randomOrigin.value) {
    h = HashRandom::next(h);
    const auto length = static_cast<float>(context.object->end - context.object->start);
    origin = context.object->start + length * HashRandom::uniform(h);
  }
  const auto pointAt = [&](double frame) {
    return Vec3{static_cast<float>(v.x(frame)), static_cast<float>(v.y(frame)), static_cast<float>(v.z(frame))};
  };
  const Vec3 p = pointAt(origin);
  Vec3 motion, axis;
  if (directionAlongPath.value || angleAlongPath.value) {
    const Vec3 later = pointAt(origin + 1);
    motion = normalize({p.x - later.x, p.y - later.y, p.z - later.z});
    // motion x (0, 1, 0)
    axis = normalize({-motion.z, 0, motion.x});
  }

  const auto s = static_cast<float>(scale * 0.01);
  Matrix4 m = Matrix4::scaling(s, s, s);
  if (randomRotation.value) {
    const std::uint64_t ha = HashRandom::next(h), hb = HashRandom::next(ha);
    const std::uint64_t hc = HashRandom::next(hb), hd = HashRandom::next(hc);
    const float zc = 2 * HashRandom::uniform(hc) - 1;
    const float r = std::sqrt(1 - zc * zc);
    const float psi = (2 * HashRandom::uniform(hd) - 1) * std::numbers::pi_v<float>;
    const Vec3 randomAxis = normalize({std::cos(psi) * r, std::sin(psi) * r, zc});
    const float degrees = 360 * HashRandom::uniform(ha) + static_cast<float>(at(v.spin) * 360 * t) * HashRandom::uniform(hb);
    m = m * rotationAbout(randomAxis, degrees * std::numbers::pi_v<float> / 180);
  } else {
    m = m * Matrix4::rotationZ(spinAngle);
  }
  if (angleAlongPath.value && !axis.isZero())
    m = m * rotationAbout(axis, -std::acos(std::clamp(motion.y, -1.0f, 1.0f)));
  if (directionAlongPath.value) {
    const auto d = static_cast<float>(distance);
    m = m * Matrix4::translation(d * motion.x, d * motion.y, d * motion.z);
    if (!axis.isZero()) m = m * rotationAbout(axis, static_cast<float>(axis.z < 0 ? -theta : theta));
    m = m * Matrix4::translation(p.x, static_cast<float>(p.y + drop), p.z);
  } else {
    m = m * Matrix4::translation(static_cast<float>(p.x - std::sin(theta) * distance),
                                 static_cast<float>(p.y + drop + std::cos(theta) * distance), p.z);
  }
  out.append(shape, m.m, opacity);
  ++count;
}

void ParticleOutput::outputVideo(Render::RenderObject& context, Media::RenderBuffer& target,
                                 Media::ResourceBuffer& image) {
  // The particles are placed here, in the camera's space.
  context.cameraPlaced = true;
  if (rate.getValue(context) <= 0) return;
  if (!context.vertexList && !image.texture) return;
  const std::shared_ptr<Media::VertexList> shape = context.vertexList ? context.vertexList : quadOf(image);
  context.vertexList = shape->createEmpty();
  gatherParticles(context, *shape, *context.vertexList);
  if (context.vertexList->isEmpty()) return;
  // The particles carry the emitter's position; the output view adds it
  // again.
  const float saved[3] = {context.ox, context.oy, context.oz};
  context.ox -= static_cast<float>(x.getValue(context));
  context.oy -= static_cast<float>(y.getValue(context));
  context.oz -= static_cast<float>(z.getValue(context));
  struct Restore {
    Render::RenderObject& c;
    const float* p;
    ~Restore() { c.ox = p[0], c.oy = p[1], c.oz = p[2]; }
  } restore{context, saved};
  drawObject(context, target, image, getOutputView(context));
}

}  // namespace Effect
