/*
 * Turns quaternions into Euler angles, blends between rotations and eases a point towards a
 * target. A limited turn measures the angle between two rotations and passes the allowed share of
 * it to slerp. Rotations are taken as unit quaternions, and the follow keeps its state in the
 * caller's velocity.
 */
#include "host/math.h"

namespace tt {

static float wrap360(float d) {
  d = std::fmod(d, 360.0f);
  if (d < 0) d += 360.0f;
  // A tiny negative such as -1e-6 plus 360 rounds to 360 itself.
  if (d >= 359.9995f) d = 0;  // keep 360 out of the range
  return d;
}

Vec3 Quat::eulerDegrees() const {
  // Inverse of qy * qx * qz.
  float sinx = 2.0f * (w * x - y * z);
  sinx = std::clamp(sinx, -1.0f, 1.0f);
  float ax = std::asin(sinx);
  float ay, az;
  if (std::fabs(sinx) < 0.9999f) {
    ay = std::atan2(2.0f * (x * z + w * y), 1.0f - 2.0f * (x * x + y * y));
    az = std::atan2(2.0f * (x * y + w * z), 1.0f - 2.0f * (x * x + z * z));
  } else {
    // Pitched straight up or down, y and z turn about one axis, so y takes the whole turn.
    ay = std::atan2(-2.0f * (x * z - w * y), 1.0f - 2.0f * (y * y + z * z));
    az = 0;
  }
  return {wrap360(ax * kRad2Deg), wrap360(ay * kRad2Deg), wrap360(az * kRad2Deg)};
}

Quat slerp(Quat a, Quat b, float t) {
  float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  if (d < 0) {
    // A quaternion and its negative are one rotation; flipping takes the shorter way round.
    b = {-b.x, -b.y, -b.z, -b.w};
    d = -d;
  }
  if (d > 0.9995f) {
    // The sine below nears zero here, so blend linearly instead of dividing by it.
    Quat r{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.w + (b.w - a.w) * t};
    return r.normalized();
  }
  float th = std::acos(d);
  float s = std::sin(th);
  float wa = std::sin((1 - t) * th) / s, wb = std::sin(t * th) / s;
  return Quat{a.x * wa + b.x * wb, a.y * wa + b.y * wb, a.z * wa + b.z * wb, a.w * wa + b.w * wb}.normalized();
}

Quat rotateTowards(Quat from, Quat to, float maxDegrees) {
  float angle = angleBetween(from, to);
  if (angle <= maxDegrees || angle < 1e-4f) return to;
  return slerp(from, to, maxDegrees / angle);
}

Vec3 smoothDamp(Vec3 current, Vec3 target, Vec3& velocity, float smoothTime, float dt) {
  smoothTime = std::max(0.0001f, smoothTime);
  if (!(dt > 0)) return current;
  float omega = 2.0f / smoothTime;
  float x = omega * dt;
  // Approximates exp(-x) without calling it.
  float e = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  Vec3 change = current - target;
  Vec3 temp = (velocity + change * omega) * dt;
  velocity = (velocity - temp * omega) * e;
  Vec3 out = target + (change + temp) * e;
  // Do not overshoot the target.
  if (dot(target - current, out - target) > 0) {
    out = target;
    velocity = (out - target) / dt;
  }
  return out;
}

}  // namespace tt
