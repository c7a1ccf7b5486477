// Scenes under a camera control rendered by the real walk on the software
// device, against a CPU ray cast of the same planes: depth order of two
// intersecting planes, coplanar mixing at two focal lengths, a transparent
// plane before an opaque one, the lights and the shine, back faces, and
// the same bytes on repeated runs and with every primitive serialised; and
// the preview's guides against a CPU raster of the same lines and faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>

#include "edit/edit_service.h"
#include "edit/scene.h"
#include "effect/effect_service.h"
#include "effects/builtin_effects.h"
#include "effects/camera_guides.h"
#include "frame_fixture.h"

namespace {

using EffectsTesting::Picture;
using EffectsTesting::setNumber;
using Vec3 = std::array<float, 3>;
using Rgba = std::array<float, 4>;

constexpr std::int32_t kWidth = 64, kHeight = 48;

Vec3 sub(const Vec3& a, const Vec3& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
float dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 scale(const Vec3& a, float k) { return {a[0] * k, a[1] * k, a[2] * k}; }
Vec3 normalize(const Vec3& v) {
  const float l = std::sqrt(dot(v, v));
  return l > 0 ? scale(v, 1 / l) : v;
}

// A solid plane of w x h pixels at a position, turned about y.
struct Plane {
  Rgba color;  // premultiplied
  float x = 0, y = 0, z = 0;
  float rotationY = 0;
  std::int32_t width = 40, height = 30;
};

// Where the ray of a frame pixel meets a plane: the distance along the view
// axis and whether the hit is well inside the plane (a verdict for pixels
// near an edge is left out).
struct Hit {
  bool inside = false;
  bool nearEdge = false;
  float distance = 0;
  bool front = true;  // the side that faces the eye
};

// The default camera looks along +z from (0, 0, -1024 * focal / 1024 ...):
// here the eye sits at (0, 0, -1024) looking at the origin, focal f.
struct Camera {
  float focal = 1024;
  Vec3 eye{0, 0, -1024};
  Vec3 rayOf(std::int32_t px, std::int32_t py) const {
    return {px + 0.5f - kWidth / 2.0f, py + 0.5f - kHeight / 2.0f, focal};
  }
};

Hit cast(const Camera& camera, const Plane& plane, std::int32_t px, std::int32_t py) {
  const float a = plane.rotationY * 0.017453292f;
  // The plane's axes in the world: rotation about y of the row-vector form.
  const Vec3 u{std::cos(a), 0, -std::sin(a)}, v{0, 1, 0}, n{std::sin(a), 0, std::cos(a)};
  const Vec3 centre{plane.x, plane.y, plane.z};
  const Vec3 d = camera.rayOf(px, py);
  const float denominator = dot(d, n);
  Hit hit;
  if (std::fabs(denominator) < 1e-6f) return hit;
  const float t = dot(sub(centre, camera.eye), n) / denominator;
  const Vec3 p = sub({camera.eye[0] + d[0] * t, camera.eye[1] + d[1] * t, camera.eye[2] + d[2] * t}, centre);
  const float lx = dot(p, u), ly = dot(p, v);
  const float mx = plane.width / 2.0f - std::fabs(lx), my = plane.height / 2.0f - std::fabs(ly);
  hit.distance = t * camera.focal;
  hit.inside = mx > 1.5f && my > 1.5f;
  hit.nearEdge = !hit.inside && mx > -1.5f && my > -1.5f;
  hit.front = denominator < 0 ? false : true;  // n points away from the eye on the front
  return hit;
}

Rgba over(const Rgba& top, const Rgba& below) {
  Rgba r;
  for (int k = 0; k < 4; ++k) r[k] = top[k] + below[k] * (1 - top[3]);
  return r;
}

class CameraTest : public EffectsTesting::FrameTest {
 protected:
  void SetUp() override {
    FrameTest::SetUp();
    resetScene(kWidth, kHeight);
  }
  void TearDown() override {
    service().device->setSerialisedOrder(false);
    FrameTest::TearDown();
  }

  std::shared_ptr<Edit::Object> addPlane(const Plane& plane, std::int32_t layer) {
    const Rgba c = plane.color;
    auto object = addPicture(EffectsTesting::solidPicture(plane.width, plane.height, c), layer);
    Effect::EffectBase& output = *object->effects.at(1);
    setNumber(output, L"X", plane.x);
    setNumber(output, L"Y", plane.y);
    setNumber(output, L"Z", plane.z);
    setNumber(output, L"Y軸回転", plane.rotationY);
    return object;
  }
  Effect::EffectBase& addFilter(const std::shared_ptr<Edit::Object>& object, const wchar_t* name) {
    Edit::UpdateSection section = edit().beginUpdate();
    object->effects.push_back(Effect::EffectService::Get()->createEffect(name));
    return *object->effects.back();
  }
  // A filter object of the one effect.
  Effect::EffectBase& addLight(const wchar_t* name, std::int32_t layer) {
    auto light = addPicture(EffectsTesting::solidPicture(1, 1, {0, 0, 0, 0}), layer);
    Edit::UpdateSection section = edit().beginUpdate();
    light->effects.clear();
    light->effects.push_back(Effect::EffectService::Get()->createEffect(name));
    return *light->effects.front();
  }
  std::shared_ptr<Edit::Object> addCamera(float fieldOfView = 0) {
    auto camera = addControl(Effect::CameraControl::kName, 0);
    setNumber(*camera->effects.front(), L"視野角", fieldOfView);
    return camera;
  }

  // The frame checked against the expected pixel, where there is one.
  void expectPixels(const Picture& frame, const std::function<std::optional<Rgba>(std::int32_t, std::int32_t)>& expected,
                    float tolerance = 0.01f) {
    int checked = 0;
    for (std::int32_t py = 0; py < kHeight; ++py)
      for (std::int32_t px = 0; px < kWidth; ++px) {
        const auto e = expected(px, py);
        if (!e) continue;
        ++checked;
        for (int k = 0; k < 4; ++k)
          ASSERT_NEAR(frame.at(px, py)[k], (*e)[k], tolerance)
              << "pixel " << px << ", " << py << " channel " << k << ": " << frame.at(px, py)[0] << ' '
              << frame.at(px, py)[1] << ' ' << frame.at(px, py)[2] << ' ' << frame.at(px, py)[3];
      }
    EXPECT_GT(checked, kWidth * kHeight / 4);
  }

  // Renders the frame twice and once more with every primitive a batch of
  // its own: the three must agree to the byte.
  Picture renderEverywhere(Render::RenderTaskType type = Render::RenderTaskType::Other) {
    const Picture first = render(type);
    const Picture again = render(type);
    service().device->setSerialisedOrder(true);
    const Picture serialised = render(type);
    service().device->setSerialisedOrder(false);
    EXPECT_EQ(first.rgba, again.rgba) << "repeated run";
    EXPECT_EQ(first.rgba, serialised.rgba) << "serialised order";
    return first;
  }
};

constexpr Rgba kRed{1, 0, 0, 1}, kGreen{0, 1, 0, 1}, kBlue{0, 0, 1, 1};

TEST_F(CameraTest, IntersectingPlanesShowTheNearerSurfaceOnEachSide) {
  addCamera();
  const Plane flat{kRed, 0, 0, 0, 0, 50, 36};
  const Plane turned{kGreen, 0, 0, 0, 50, 50, 36};
  addPlane(flat, 1);
  addPlane(turned, 2);
  const Picture frame = renderEverywhere();
  const Camera camera;
  expectPixels(frame, [&](std::int32_t px, std::int32_t py) -> std::optional<Rgba> {
    const Hit a = cast(camera, flat, px, py), b = cast(camera, turned, px, py);
    if (a.nearEdge || b.nearEdge) return std::nullopt;
    if (a.inside && b.inside) {
      if (std::fabs(a.distance - b.distance) < 2) return std::nullopt;
      return a.distance < b.distance ? kRed : kGreen;
    }
    if (a.inside) return kRed;
    if (b.inside) return kGreen;
    return Rgba{0, 0, 0, 0};
  });
}

TEST_F(CameraTest, CoplanarSurfacesMixTheSameAtEveryFocalLength) {
  // 2 * atan(24 / 512) gives a focal length of 512 on a 48-pixel frame.
  for (const float fieldOfView : {0.0f, 2 * std::atan(24.0f / 512.0f) / 0.017453292f}) {
    SCOPED_TRACE(fieldOfView);
    resetScene(kWidth, kHeight);
    addCamera(fieldOfView);
    // The nearer is drawn first; the other, 0.3 farther, mixes in by 0.2.
    const Plane nearer{kRed, 0, 0, 0, 0, 40, 30};
    const Plane farther{kBlue, 0, 0, 0.3f, 0, 40, 30};
    addPlane(nearer, 1);
    addPlane(farther, 2);
    const Picture frame = renderEverywhere();
    Camera camera;
    camera.focal = fieldOfView == 0 ? 1024 : 512;
    expectPixels(frame, [&](std::int32_t px, std::int32_t py) -> std::optional<Rgba> {
      const Hit a = cast(camera, nearer, px, py);
      if (a.nearEdge) return std::nullopt;
      if (!a.inside) return Rgba{0, 0, 0, 0};
      const float w = 0.5f - 0.3f;
      Rgba b = kBlue;
      for (float& c : b) c *= w;
      return over(b, kRed);
    });
  }
}

TEST_F(CameraTest, ATransparentPlaneShowsOverTheOpaqueOneBehindIt) {
  addCamera();
  const Plane opaque{kRed, 8, 0, 100, 0, 30, 30};
  const Plane glass{{0, 0.4f, 0, 0.4f}, -6, 0, 0, 0, 30, 24};
  const Plane hidden{{0, 0, 0.5f, 0.5f}, 8, 0, 200, 0, 10, 10};  // behind the opaque plane
  addPlane(opaque, 1);
  addPlane(glass, 2);
  addPlane(hidden, 3);
  const Picture frame = renderEverywhere();
  const Camera camera;
  expectPixels(frame, [&](std::int32_t px, std::int32_t py) -> std::optional<Rgba> {
    const Hit o = cast(camera, opaque, px, py), g = cast(camera, glass, px, py), h = cast(camera, hidden, px, py);
    if (o.nearEdge || g.nearEdge || h.nearEdge) return std::nullopt;
    Rgba below = o.inside ? kRed : h.inside ? hidden.color : Rgba{0, 0, 0, 0};
    return g.inside ? over(glass.color, below) : below;
  });
}

TEST_F(CameraTest, BackFacesAreHiddenOnlyWhenTheOptionSaysSo) {
  // Outside a camera's scope the option means nothing.
  for (const bool underCamera : {true, false})
    for (const bool hide : {false, true}) {
      SCOPED_TRACE(testing::Message() << "camera " << underCamera << " hide " << hide);
      resetScene(kWidth, kHeight);
      if (underCamera) addCamera();
      const Plane back{kGreen, 0, 0, 0, 180, 40, 30};
      auto object = addPlane(back, 1);
      Effect::EffectBase& option = addFilter(object, Effect::CameraOption::kName);
      dynamic_cast<Effect::CameraOption&>(option).hideBackFaces.value = hide;
      const Picture frame = renderEverywhere();
      const Camera camera;
      expectPixels(frame, [&](std::int32_t px, std::int32_t py) -> std::optional<Rgba> {
        const Hit h = cast(camera, back, px, py);
        if (h.nearEdge) return std::nullopt;
        return h.inside && !(hide && underCamera) ? kGreen : Rgba{0, 0, 0, 0};
      });
    }
}

TEST_F(CameraTest, AnEnclosingGroupMovesNeitherTheCameraNorItsObjects) {
  auto group = addControl(Effect::GroupControl::kName, 0);
  setNumber(*group->effects.front(), L"X", 12);
  addControl(Effect::CameraControl::kName, 1);
  const Plane plane{kRed, 0, 0, 0, 0, 20, 16};
  addPlane(plane, 2);
  const Picture frame = renderEverywhere();
  const Camera camera;
  expectPixels(frame, [&](std::int32_t px, std::int32_t py) -> std::optional<Rgba> {
    const Hit h = cast(camera, plane, px, py);
    if (h.nearEdge) return std::nullopt;
    return h.inside ? kRed : Rgba{0, 0, 0, 0};
  });
}

// The lighting of the formulas for a plane facing the camera.
Vec3 lit(const Vec3& albedo, const Vec3& N, const Vec3& V,
         const std::vector<std::pair<Vec3, Vec3>>& directional, const Vec3& ambient, float shine) {
  const float r = (1 - shine) * (1 - shine), a2 = r * r;
  const float NdotV = std::clamp(dot(N, V), 0.0f, 1.0f);
  Vec3 c = ambient;
  for (const auto& [L, col] : directional) {
    const Vec3 H = normalize({V[0] + L[0], V[1] + L[1], V[2] + L[2]});
    const float NdotL = std::clamp(dot(N, L), 0.0f, 1.0f), NdotH = std::clamp(dot(N, H), 0.0f, 1.0f);
    const float LdotH = std::clamp(dot(L, H), 0.0f, 1.0f);
    const float F = 0.04f + 0.96f * std::pow(1 - LdotH, 5.0f);
    const float k = NdotH * NdotH * (a2 - 1) + 1;
    const float D = k * k > 0 ? a2 / (k * k) : 0;
    const float Vis = 0.5f / (NdotL * std::sqrt(NdotV * NdotV * (1 - a2) + a2) +
                              NdotV * std::sqrt(NdotL * NdotL * (1 - a2) + a2) + 0.00001f);
    for (int i = 0; i < 3; ++i) c[i] += col[i] * NdotL * (F * D * Vis + (1 - F));
  }
  return {albedo[0] * c[0], albedo[1] * c[1], albedo[2] * c[2]};
}

// The view ray of a pixel as the lighting pass interpolates it: the corner
// rays across the two triangles of the full-frame strip.
Vec3 interpolatedView(const Camera& camera, std::int32_t px, std::int32_t py) {
  const auto corner = [&](float x, float y) { return normalize({x - kWidth / 2.0f, y - kHeight / 2.0f, camera.focal}); };
  const Vec3 tl = corner(0, 0), tr = corner(kWidth, 0), bl = corner(0, kHeight), br = corner(kWidth, kHeight);
  const float s = (px + 0.5f) / kWidth, t = (py + 0.5f) / kHeight;
  Vec3 r;
  // Triangles (tl, tr, bl) and (tr, bl, br): split along tr-bl.
  for (int k = 0; k < 3; ++k)
    r[k] = s + t <= 1 ? tl[k] + (tr[k] - tl[k]) * s + (bl[k] - tl[k]) * t
                      : br[k] + (bl[k] - br[k]) * (1 - s) + (tr[k] - br[k]) * (1 - t);
  return scale(normalize(r), -1);
}

// A plane of the default camera lit by the formulas, edges left out.
std::function<std::optional<Rgba>(std::int32_t, std::int32_t)> litPlane(
    const Plane& plane, const std::vector<std::pair<Vec3, Vec3>>& directional, const Vec3& ambient, float shine) {
  return [=](std::int32_t px, std::int32_t py) -> std::optional<Rgba> {
    const Camera camera;
    const Hit h = cast(camera, plane, px, py);
    if (h.nearEdge) return std::nullopt;
    if (!h.inside) return Rgba{0, 0, 0, 0};
    const Vec3 c = lit({plane.color[0], plane.color[1], plane.color[2]}, {0, 0, -1}, interpolatedView(camera, px, py),
                       directional, ambient, shine);
    return Rgba{c[0], c[1], c[2], 1};
  };
}

TEST_F(CameraTest, LightsAndShineLightAPlaneAsTheFormulasSay) {
  struct Case {
    const char* name;
    bool directional;
    bool ambient;
    float shine;  // percent
  };
  const Case cases[] = {
      {"directional light, default shine", true, false, 70},
      {"ambient light only", false, true, 70},
      {"both, rough", true, true, 0},
      {"both, shine 100", true, true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetScene(kWidth, kHeight);
    addCamera();
    std::int32_t layer = 1;
    if (c.directional) {
      Effect::EffectBase& light = addLight(Effect::CameraLight::kName, layer++);
      setNumber(light, L"緯度", 20);
      setNumber(light, L"明るさ", 80);
    }
    if (c.ambient) setNumber(addLight(Effect::CameraLightAmbient::kName, layer++), L"明るさ", 30);
    const Plane plane{{0.5f, 0.25f, 1, 1}, 0, 0, 0, 0, 48, 36};
    auto object = addPlane(plane, layer);
    setNumber(addFilter(object, Effect::MaterialSetting::kName), L"光沢度", c.shine);
    const Picture frame = renderEverywhere();

    // The directional light at latitude 20: (0, 0, -1) turned about x by -20.
    const float a = -20 * 0.017453292f;
    const Vec3 L{0, std::sin(a), -std::cos(a)};
    std::vector<std::pair<Vec3, Vec3>> directional;
    Vec3 ambient{0, 0, 0};
    float factor = 1;
    if (c.directional) directional.push_back({normalize(L), {0.8f, 0.8f, 0.8f}}), factor *= 0.2f;
    if (c.ambient) ambient = {0.3f, 0.3f, 0.3f}, factor *= 0;
    for (float& v : ambient) v += factor;
    expectPixels(frame, litPlane(plane, directional, ambient, c.shine * 0.01f), 0.02f);
  }
}

TEST_F(CameraTest, OnlyTheFirstEightLightsCountAndAFullLightLeavesNoAmbient) {
  struct Case {
    const char* name;
    std::int32_t darkAmbients;  // at brightness 0, before the last light
    bool directional;           // the last light: directional at 200 %, else ambient at 100 %
  };
  const Case cases[] = {{"a ninth light", 8, false}, {"directional at default angles, 200 %", 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetScene(kWidth, kHeight);
    addCamera();
    std::int32_t layer = 1;
    for (std::int32_t i = 0; i < c.darkAmbients; ++i)
      setNumber(addLight(Effect::CameraLightAmbient::kName, layer++), L"明るさ", 0);
    if (c.directional) {
      setNumber(addLight(Effect::CameraLight::kName, layer++), L"明るさ", 200);
    } else {
      setNumber(addLight(Effect::CameraLightAmbient::kName, layer++), L"明るさ", 100);
    }
    const Plane plane{{0.5f, 0.25f, 1, 1}, 0, 0, 0, 0, 48, 36};
    addPlane(plane, layer);
    const Picture frame = renderEverywhere();
    // Towards the camera, twice white, factor 0; the shine of an object
    // without a material setting is 0.7.
    std::vector<std::pair<Vec3, Vec3>> directional;
    if (c.directional) directional.push_back({{0, 0, -1}, {2, 2, 2}});
    expectPixels(frame, litPlane(plane, directional, {0, 0, 0}, 0.7f), 0.03f);
  }
}

// The guides as a CPU raster: every line and face of the viewing camera's
// picture merged into depth, transparency and frame by the formulas, in
// drawing order, then the transparent layer over the frame.
struct GuideRaster {
  struct Line {
    Vec3 a, b;
  };
  struct Face {
    Vec3 a, b, c;
  };
  struct Draw {
    Rgba color;  // straight
    float width = 1;
    std::vector<Line> lines;
    std::vector<Face> faces;
  };
  struct Pixel {
    float depth = 1e10f, transparentDepth = 1e10f;
    Rgba transparent{}, frame{};
    bool doubtful = false;
  };

  GuideRaster(const Vec3& eye, const Vec3& target, float focal) : eye(eye), focal(focal), pixels(kWidth * kHeight) {
    forward = normalize(sub(target, eye));
    const Vec3 up{0, 1, 0};
    right = normalize({up[1] * forward[2] - up[2] * forward[1], up[2] * forward[0] - up[0] * forward[2],
                       up[0] * forward[1] - up[1] * forward[0]});
    down = {forward[1] * right[2] - forward[2] * right[1], forward[2] * right[0] - forward[0] * right[2],
            forward[0] * right[1] - forward[1] * right[0]};
  }
  // Screen x, y (pixels, y down) and the view distance.
  Vec3 project(const Vec3& p) const {
    const Vec3 d = sub(p, eye);
    const float z = dot(d, forward);
    return {kWidth / 2.0f + focal * dot(d, right) / z, kHeight / 2.0f + focal * dot(d, down) / z, z};
  }
  Pixel& at(std::int32_t x, std::int32_t y) { return pixels[static_cast<std::size_t>(y) * kWidth + x]; }
  float stored(float distance) const { return distance * 1024 / focal; }

  // An opaque plane in the plane z = const, facing the eye.
  void plane(const Plane& p, const Rgba& color) {
    const float w = p.width / 2.0f, h = p.height / 2.0f;
    const Vec3 corners[4] = {{p.x - w, p.y - h, p.z}, {p.x + w, p.y - h, p.z}, {p.x + w, p.y + h, p.z},
                             {p.x - w, p.y + h, p.z}};
    raster({project(corners[0]), project(corners[1]), project(corners[2])}, [&](Pixel& px, float z) {
      px.depth = stored(z), px.frame = color;
    }, 1.5f);
    raster({project(corners[0]), project(corners[2]), project(corners[3])}, [&](Pixel& px, float z) {
      px.depth = stored(z), px.frame = color;
    }, 1.5f);
  }

  // Pixels whose centre lies inside the triangle by more than the margin
  // take the fragment (with the view distance there); those within it of
  // an edge are left without a verdict.
  void raster(const std::array<Vec3, 3>& t, const std::function<void(Pixel&, float)>& fragment, float margin) {
    const auto edge = [&](int i, float x, float y) {
      const Vec3 &a = t[i], &b = t[(i + 1) % 3];
      const float ex = b[0] - a[0], ey = b[1] - a[1], l = std::sqrt(ex * ex + ey * ey);
      return ((x - a[0]) * ey - (y - a[1]) * ex) / l;
    };
    const float orientation = edge(0, t[2][0], t[2][1]) > 0 ? 1.0f : -1.0f;
    for (std::int32_t py = 0; py < kHeight; ++py)
      for (std::int32_t px = 0; px < kWidth; ++px) {
        const float x = px + 0.5f, y = py + 0.5f;
        float inside = 1e9f;
        for (int i = 0; i < 3; ++i) inside = std::min(inside, edge(i, x, y) * orientation);
        if (inside <= -margin) continue;
        if (inside < margin) {
          at(px, py).doubtful = true;
          continue;
        }
        // The depth after the divide is linear on the screen.
        const float area = edge(0, t[2][0], t[2][1]) * orientation;
        const float l2 = edge(0, x, y) * orientation / area;
        const float l0 = edge(1, x, y) * orientation / (edge(1, t[0][0], t[0][1]) * orientation);
        const float l1 = 1 - l0 - l2;
        const float inverse = l0 / t[0][2] + l1 / t[1][2] + l2 / t[2][2];
        fragment(at(px, py), 1 / inverse);
      }
  }

  void merge(Pixel& p, Rgba c, float distance) {
    const float d = stored(distance);
    for (float& k : c) k *= 1 - std::min(1.0f, d * 0.000001f);
    const float g = (p.depth - d) * focal / 1024 + 0.5f;
    // Where rounding decides between two ways (a line on another, the
    // edge of the mixing band) there is no verdict.
    const float tie = d * 1e-4f;
    if (std::fabs(g) < 0.01f || std::fabs(g - 1) < 0.01f || std::fabs(p.transparentDepth - d) < tie) p.doubtful = true;
    if (g <= 0) return;
    if (g < 1) {
      for (float& k : c) k *= g;
      p.frame = over(c, p.frame);
    } else if (c[3] < 0.99f) {
      if (c[3] < 0.001f) return;
      if (p.transparentDepth >= d) {
        p.transparentDepth = d;
        p.transparent = over(c, p.transparent);
      } else {
        p.transparent = over(p.transparent, c);
      }
    } else {
      if (d < p.transparentDepth) p.transparentDepth = d, p.transparent = {};
      p.depth = d;
      p.frame = over(c, p.frame);
    }
  }

  void draw(const Draw& draw) {
    Rgba c = draw.color;
    for (int k = 0; k < 3; ++k) c[k] *= c[3];
    const float nearest = focal / 20;
    for (Line line : draw.lines) {
      // Cut at the near plane.
      const float za = dot(sub(line.a, eye), forward), zb = dot(sub(line.b, eye), forward);
      if (za < nearest && zb < nearest) continue;
      const auto toward = [&](const Vec3& from, const Vec3& to, float t) {
        return Vec3{from[0] + (to[0] - from[0]) * t, from[1] + (to[1] - from[1]) * t, from[2] + (to[2] - from[2]) * t};
      };
      if (za < nearest) line.a = toward(line.a, line.b, (nearest - za) / (zb - za));
      if (zb < nearest) line.b = toward(line.b, line.a, (nearest - zb) / (za - zb));
      const Vec3 a = project(line.a), b = project(line.b);
      const float ex = b[0] - a[0], ey = b[1] - a[1], length = std::sqrt(ex * ex + ey * ey);
      if (length < 1e-3f) continue;
      const float tx = ex / length, ty = ey / length, h = draw.width / 2 + 0.5f;
      for (std::int32_t py = 0; py < kHeight; ++py)
        for (std::int32_t px = 0; px < kWidth; ++px) {
          const float x = px + 0.5f - a[0], y = py + 0.5f - a[1];
          const float along = x * tx + y * ty, across = std::fabs(-x * ty + y * tx);
          if (across >= h || along <= -1 || along >= length + 1) continue;
          if (along < 1 || along > length - 1) {
            at(px, py).doubtful = true;
            continue;
          }
          // v runs from 1 to -1 across the quad: coverage from its screen
          // derivatives.
          const float coverage = std::clamp((h - across) / (std::fabs(tx) + std::fabs(ty)), 0.0f, 1.0f);
          const float s = along / length;
          const float inverse = (1 - s) / a[2] + s / b[2];
          Rgba f = c;
          for (float& k : f) k *= coverage;
          merge(at(px, py), f, 1 / inverse);
        }
    }
    for (const Face& face : draw.faces)
      raster({project(face.a), project(face.b), project(face.c)},
             [&](Pixel& p, float distance) { merge(p, c, distance); }, 1.0f);
  }

  Rgba result(std::int32_t x, std::int32_t y) {
    Pixel& p = at(x, y);
    return p.transparentDepth < p.depth ? over(p.transparent, p.frame) : p.frame;
  }

  Vec3 eye, forward, right, down;
  float focal;
  std::vector<Pixel> pixels;
};

TEST(CameraGuides, TheFloorGridKeepsToItsRangeAndToABoundedNumberOfLines) {
  struct Case {
    float step, range;
    std::size_t linesPerSide;
    float reach;
  };
  const Case cases[] = {
      {200, 10000, 101, 10000}, {100, 250, 6, 250}, {100, 220, 5, 220}, {0, 200, 0, 0}, {-100, 200, 0, 0}, {100, -1, 0, 0},
      // Too fine: the middle 1001 lines.
      {0.5f, 10000, Effect::kMaxGridLines, 250},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    const Effect::GuideBatch grid = Effect::floorGrid(c.step, c.range);
    ASSERT_EQ(grid.segments.size(), 2 * c.linesPerSide);
    if (c.linesPerSide == 0) continue;
    EXPECT_EQ(grid.segments.front().from, (Effect::GuidePoint{-c.reach, 0, -c.reach}));
    EXPECT_EQ(grid.segments[1].to, (Effect::GuidePoint{c.reach, 0, -c.reach}));
  }
}

TEST_F(CameraTest, GuidesAreDrawnInThePreviewUnderTheDepthMerge) {
  struct Case {
    const char* name;
    bool preview;
    bool grid;
    bool focus;
    bool freeView;
  };
  const Case cases[] = {
      {"not in a file's frame", false, true, true, true},
      {"floor grid", true, true, false, false},
      {"no guides with the grid off", true, false, false, false},
      {"grid and target axes of the focused camera", true, true, true, false},
      {"free view: the frustum", true, false, false, true},
  };
  // 2 * atan(24 / 112.9): a focal length of about 113 on the 48-pixel frame.
  const float fieldOfView = 24;
  const float focal = 24 / std::tan(fieldOfView / 2 * 0.017453292f);
  const Vec3 eye{0, -400, -600}, displayEye{-150, -430, -670}, displayTarget{0, -369, -553};
  const float displayFocal = 150;
  const Plane wall{kRed, 0, -150, 50, 0, 200, 200};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    resetScene(kWidth, kHeight);
    auto camera = addCamera(fieldOfView);
    Effect::EffectBase& control = *camera->effects.front();
    setNumber(control, L"X", eye[0]);
    setNumber(control, L"Y", eye[1]);
    setNumber(control, L"Z", eye[2]);
    addPlane(wall, 1);
    {
      Edit::UpdateSection section = edit().beginUpdate();
      Edit::Scene& scene = section.getScene();
      scene.gridStep = 100;
      scene.gridRange = 200;
      scene.focusObject = c.focus ? camera : nullptr;
      Effect::CameraRecord& display = scene.displayCamera;
      for (int k = 0; k < 3; ++k) display.eye[k] = displayEye[k], display.target[k] = displayTarget[k];
      display.focal = displayFocal;
    }
    worker().cameraGrid = c.grid ? 1 : 0;
    worker().cameraFreeView = c.freeView ? 1 : 0;
    const Picture frame =
        renderEverywhere(c.preview ? Render::RenderTaskType::Preview : Render::RenderTaskType::Other);
    worker().cameraGrid = 1;
    worker().cameraFreeView = 0;

    const bool free = c.preview && c.freeView;
    GuideRaster raster(free ? displayEye : eye, free ? displayTarget : Vec3{0, 0, 0}, free ? displayFocal : focal);
    raster.plane(wall, kRed);
    if (c.preview && c.grid) {
      GuideRaster::Draw grid{{0.4f, 0.4f, 0.4f, 0.8f}, 1, {}, {}};
      for (float u = -200; u <= 200; u += 100) {
        grid.lines.push_back({{u, 0, -200}, {u, 0, 200}});
        grid.lines.push_back({{-200, 0, u}, {200, 0, u}});
      }
      raster.draw(grid);
    }
    if (c.preview && c.focus) {
      const float far = 1000000;
      raster.draw({{0.4f, 0.15f, 0.15f, 0.4f}, 1.5f, {{{-far, 0, 0}, {far, 0, 0}}}, {}});
      raster.draw({{0.15f, 0.15f, 0.4f, 0.4f}, 1.5f, {{{0, 0, -far}, {0, 0, far}}}, {}});
      raster.draw({{0.1f, 0.2f, 0.1f, 0.4f}, 1.5f, {{{0, -far, 0}, {0, far, 0}}}, {}});
    }
    if (free) {
      // The real camera's picture at its focal distance.
      const GuideRaster own(eye, {0, 0, 0}, focal);
      std::array<Vec3, 4> corner;
      const float offsets[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
      for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k)
          corner[i][k] = eye[k] + own.forward[k] * focal + own.right[k] * offsets[i][0] * kWidth / 2 +
                         own.down[k] * offsets[i][1] * kHeight / 2;
      GuideRaster::Draw thick{{1, 1, 1, 0.8f}, 1.5f, {{eye, {0, 0, 0}}}, {}};
      GuideRaster::Draw thin{{1, 1, 1, 0.8f}, 1, {}, {}};
      GuideRaster::Draw dark{{0, 0, 0, 0.3f}, 1, {}, {}};
      GuideRaster::Draw light{{1, 1, 1, 0.3f}, 1, {}, {}};
      for (int i = 0; i < 4; ++i) {
        thin.lines.push_back({corner[i], corner[(i + 1) % 4]});
        thick.lines.push_back({eye, corner[i]});
        (i == 2 ? light : dark).faces.push_back({eye, corner[i], corner[(i + 1) % 4]});
      }
      for (const auto* d : {&thick, &thin, &dark, &light}) raster.draw(*d);
    }
    std::int32_t guidePixels = 0;
    expectPixels(frame, [&](std::int32_t px, std::int32_t py) -> std::optional<Rgba> {
      if (raster.at(px, py).doubtful) return std::nullopt;
      const Rgba e = raster.result(px, py);
      if (e != Rgba{0, 0, 0, 0} && e != kRed) ++guidePixels;
      return e;
    });
    if (c.preview && (c.grid || c.freeView)) {
      EXPECT_GT(guidePixels, 40);
    }
  }
}

// The light bloom of the formulas on a frame: the over-bright part
// extracted at threshold 1, blurred by box sums of shrinking reach (zero
// outside the frame) and added with the weight spread × strength ÷ 800.
Picture bloom(const Picture& frame, float strength, std::int32_t spread) {
  const std::int32_t w = frame.width, h = frame.height;
  Picture bright = frame, across = frame;
  for (std::int32_t i = 0; i < w * h; ++i) {
    const float* c = &frame.rgba[i * 4];
    const float k = std::max(0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2] - 1, 0.0f);
    for (int j = 0; j < 3; ++j) bright.rgba[i * 4 + j] = std::min(c[j] * k, 1.0f);
    bright.rgba[i * 4 + 3] = std::min(k, 1.0f);
  }
  const auto box = [&](const Picture& from, Picture& to, std::int32_t r, bool vertical) {
    for (std::int32_t y = 0; y < h; ++y)
      for (std::int32_t x = 0; x < w; ++x)
        for (int k = 0; k < 4; ++k) {
          float sum = 0;
          for (std::int32_t i = -r; i <= r; ++i) {
            const std::int32_t qx = vertical ? x : x + i, qy = vertical ? y + i : y;
            if (qx >= 0 && qx < w && qy >= 0 && qy < h) sum += from.at(qx, qy)[k];
          }
          to.at(x, y)[k] = sum / static_cast<float>(2 * r + 1);
        }
  };
  const auto blur = [&](std::int32_t r) {
    if (r <= 0) return;
    box(bright, across, r, false);
    box(across, bright, r, true);
  };
  const float f = static_cast<float>(spread) * strength / 800;
  Picture out = frame;
  const auto add = [&] {
    for (std::int32_t i = 0; i < w * h; ++i) {
      const float* b = &bright.rgba[i * 4];
      float* o = &out.rgba[i * 4];
      for (int j = 0; j < 3; ++j) o[j] += b[j] * f;
      o[3] = b[3] * f + o[3] * (1 - b[3]);
    }
  };
  blur(spread / 16);
  blur(spread / 16);
  add();
  for (const std::int32_t r : {spread / 8, spread / 4, spread / 2}) {
    blur(r);
    add();
  }
  return out;
}

TEST_F(CameraTest, LightBloomGlowsAroundTheOverBrightPartsOfTheFrame) {
  addCamera();
  Effect::EffectBase& glow = addLight(Effect::CameraLightBloom::kName, 1);
  // Over-bright (luma 1.59) in the middle, plain beside it.
  addPlane({{2, 1.5f, 1, 1}, -6, 0, 0, 0, 20, 12}, 2);
  addPlane({{0.5f, 0.5f, 0.5f, 1}, 20, 10, 0, 0, 10, 10}, 3);
  struct Case {
    float strength;  // percent
    std::int32_t spread;
  };
  // At strength 0 the bloom does nothing at all.
  setNumber(glow, L"強さ", 0);
  const Picture atZero = render();
  glow.disable = 1;
  EXPECT_EQ(render().rgba, atZero.rgba);
  glow.disable = 0;
  for (const Case c : {Case{200, 64}, Case{100, 37}, Case{350, 7}}) {
    SCOPED_TRACE(c.spread);
    setNumber(glow, L"強さ", 0);
    setNumber(glow, L"拡散", c.spread);
    const Picture plain = render();
    setNumber(glow, L"強さ", c.strength);
    const Picture frame = renderEverywhere();
    const Picture expected = bloom(plain, c.strength * 0.01f, c.spread);
    float most = 0;
    for (std::size_t i = 0; i < frame.rgba.size(); ++i) {
      ASSERT_NEAR(frame.rgba[i], expected.rgba[i], 0.01f + 0.005f * std::fabs(expected.rgba[i])) << "value " << i;
      most = std::max(most, std::fabs(expected.rgba[i] - plain.rgba[i]));
    }
    EXPECT_GT(most, 0.05f);  // the glow shows
  }
}

}  // namespace
