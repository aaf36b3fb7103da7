// Small vector maths for the game: positions, directions, rotations.
#pragma once
#include <algorithm>
#include <cmath>

namespace tt {

constexpr float kPi = 3.14159265358979323846f;
constexpr float kDeg2Rad = kPi / 180.0f;
constexpr float kRad2Deg = 180.0f / kPi;

struct Vec2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;

  constexpr Vec3() = default;
  constexpr Vec3(float x_, float y_, float z_) : x(x_), y(y_), z(z_) {}

  Vec3 operator+(Vec3 o) const { return {x + o.x, y + o.y, z + o.z}; }
  Vec3 operator-(Vec3 o) const { return {x - o.x, y - o.y, z - o.z}; }
  Vec3 operator-() const { return {-x, -y, -z}; }
  Vec3 operator*(float s) const { return {x * s, y * s, z * s}; }
  Vec3 operator/(float s) const { return {x / s, y / s, z / s}; }
  Vec3& operator+=(Vec3 o) {
    x += o.x;
    y += o.y;
    z += o.z;
    return *this;
  }
  Vec3& operator-=(Vec3 o) {
    x -= o.x;
    y -= o.y;
    z -= o.z;
    return *this;
  }
  Vec3& operator*=(float s) {
    x *= s;
    y *= s;
    z *= s;
    return *this;
  }
  // Exact comparison: rounding differences count, and a vector holding NaN is not even equal to
  // itself.
  bool operator==(const Vec3&) const = default;

  float sqrLength() const { return x * x + y * y + z * z; }
  float length() const { return std::sqrt(sqrLength()); }
  // Vectors too short to have a reliable direction become zero instead of being divided by almost
  // nothing.
  Vec3 normalized() const {
    float l = length();
    return l > 1e-5f ? *this / l : Vec3{};
  }
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z); }
};

inline Vec3 operator*(float s, Vec3 v) { return v * s; }
inline float dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 cross(Vec3 a, Vec3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
inline Vec3 scale(Vec3 a, Vec3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline float distance(Vec3 a, Vec3 b) { return (a - b).length(); }
// t is not clamped, so values outside 0..1 carry on past the ends.
inline Vec3 lerp(Vec3 a, Vec3 b, float t) { return a + (b - a) * t; }
// Works per component, so the result may be neither input: (1, 5, 2) and (3, 0, 4) give (1, 0, 2).
inline Vec3 vmin(Vec3 a, Vec3 b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
inline Vec3 vmax(Vec3 a, Vec3 b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// The engine's "is this direction zero" tolerance (squared length).
constexpr float kZeroSqrLength = 9.99999944e-11f;

// The default is the identity rotation. Rotating a vector, inverting and measuring angles all rely
// on unit length.
struct Quat {
  float x = 0, y = 0, z = 0, w = 1;

  static Quat identity() { return {}; }
  // The axis may have any length above the normalizing cutoff; half the angle goes in because
  // rotating a vector applies the quaternion twice.
  static Quat axisAngle(Vec3 axis, float radians) {
    Vec3 a = axis.normalized();
    float s = std::sin(radians * 0.5f);
    return {a.x * s, a.y * s, a.z * s, std::cos(radians * 0.5f)};
  }
  // Euler angles in degrees, applied z, then x, then y (the usual game-engine order).
  static Quat euler(Vec3 degrees) {
    Quat qx = axisAngle({1, 0, 0}, degrees.x * kDeg2Rad);
    Quat qy = axisAngle({0, 1, 0}, degrees.y * kDeg2Rad);
    Quat qz = axisAngle({0, 0, 1}, degrees.z * kDeg2Rad);
    // In a product the right-hand factor acts first, hence z, x, y.
    return qy * qx * qz;
  }
  static Quat yaw(float degrees) { return axisAngle({0, 1, 0}, degrees * kDeg2Rad); }
  // Rotation whose forward (+z) points along dir, with up kept vertical.
  static Quat lookRotation(Vec3 dir) {
    // A direction this short has no heading, so it gives the identity.
    if (dir.sqrLength() < kZeroSqrLength) return {};
    float yawRad = std::atan2(dir.x, dir.z);
    float horiz = std::sqrt(dir.x * dir.x + dir.z * dir.z);
    // A positive turn about x tips +z downwards, so looking up needs a negative pitch.
    float pitch = -std::atan2(dir.y, horiz);
    return axisAngle({0, 1, 0}, yawRad) * axisAngle({1, 0, 0}, pitch);
  }

  Quat operator*(Quat o) const {
    return {w * o.x + x * o.w + y * o.z - z * o.y, w * o.y - x * o.z + y * o.w + z * o.x,
            w * o.z + x * o.y - y * o.x + z * o.w, w * o.w - x * o.x - y * o.y - z * o.z};
  }
  // Same result as q * v * inverse for a unit quaternion, with two cross products instead of two
  // full quaternion products.
  Vec3 operator*(Vec3 v) const {
    Vec3 u{x, y, z};
    Vec3 t = cross(u, v) * 2.0f;
    return v + t * w + cross(u, t);
  }
  // Only the conjugate, which equals the inverse at unit length; normalize first if products have
  // let it drift.
  Quat inverse() const { return {-x, -y, -z, w}; }
  Quat normalized() const {
    float l = std::sqrt(x * x + y * y + z * z + w * w);
    return l > 0 ? Quat{x / l, y / l, z / l, w / l} : Quat{};
  }
  // Compares components, so q and -q differ here although they rotate alike; angleBetween treats
  // them as equal.
  bool operator==(const Quat&) const = default;

  // Heading about world up in degrees, 0..360, measured from +z towards +x.
  float yawDegrees() const {
    Vec3 f = (*this) * Vec3{0, 0, 1};
    float d = std::atan2(f.x, f.z) * kRad2Deg;
    // atan2 gives -180..180, so facing -x comes out as -90 and is returned as 270.
    return d < 0 ? d + 360.0f : d;
  }
  // Euler angles in degrees (x, y, z), each in 0..360, inverse of euler().
  Vec3 eulerDegrees() const;
  bool isFinite() const { return std::isfinite(x) && std::isfinite(y) && std::isfinite(z) && std::isfinite(w); }
};

// The dot product of unit quaternions is the cosine of half the angle: 90 degrees apart gives
// about 0.707, whose acos is 45, doubled to 90. Taking the absolute value makes q and -q count as
// one rotation.
inline float angleBetween(Quat a, Quat b) {
  float d = std::fabs(a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w);
  // Rounding can push the dot product just above 1, where acos would return NaN.
  return 2.0f * std::acos(std::min(1.0f, d)) * kRad2Deg;
}

// Turn `from` towards `to` by at most maxDegrees.
Quat rotateTowards(Quat from, Quat to, float maxDegrees);
// t = 0 gives a and t = 1 gives b, possibly with all signs flipped, which is the same rotation. t
// is not clamped.
Quat slerp(Quat a, Quat b, float t);

// Critically damped follow towards target; velocity is the carried state.
Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt);

// One bad component discards the whole vector: (1, NaN, 3) becomes (0, 0, 0).
inline Vec3 sanitize(Vec3 v) { return v.isFinite() ? v : Vec3{}; }

}  // namespace tt
