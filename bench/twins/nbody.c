/* The five-body planetary simulation, n steps; prints the energy before and
   after in units of 1e-9. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>

/* Simulates five bodies held in the shared array b. main must fill all of b through setBody before
   it derives the velocity of body 0 from the others; it then prints the energy before and after
   the calls of advance. With the solar mass set to 4 * PI * PI, the formulas need no gravitational
   constant. */
#define PI 3.141592653589793
#define SOLAR_MASS (4 * PI * PI)
#define DAYS 365.24

typedef struct { double x, y, z, vx, vy, vz, mass; } Body;
static Body b[5];

static void setBody(int i, double x, double y, double z, double vx, double vy, double vz, double mass) {
  b[i].x = x; b[i].y = y; b[i].z = z;
  /* The velocities are given per day and kept per year, the unit of dt. */
  b[i].vx = vx * DAYS; b[i].vy = vy * DAYS; b[i].vz = vz * DAYS;
  b[i].mass = mass * SOLAR_MASS;
}

static double energy(void) {
  double e = 0;
  for (int i = 0; i < 5; i++) {
    e += 0.5 * b[i].mass * (b[i].vx * b[i].vx + b[i].vy * b[i].vy + b[i].vz * b[i].vz);
    /* Starting at i + 1 takes each pair once, without a body paired with itself. */
    for (int j = i + 1; j < 5; j++) {
      double dx = b[i].x - b[j].x, dy = b[i].y - b[j].y, dz = b[i].z - b[j].z;
      e -= b[i].mass * b[j].mass / sqrt(dx * dx + dy * dy + dz * dz);
    }
  }
  return e;
}

static void advance(double dt) {
  for (int i = 0; i < 5; i++)
    for (int j = i + 1; j < 5; j++) {
      double dx = b[i].x - b[j].x, dy = b[i].y - b[j].y, dz = b[i].z - b[j].z;
      double d2 = dx * dx + dy * dy + dz * dz;
      /* The cube of the distance turns the difference vector into an inverse-square pull: at
         distance 2, 2 / 8 = 1 / 4. */
      double mag = dt / (d2 * sqrt(d2));
      b[i].vx -= dx * b[j].mass * mag;
      b[i].vy -= dy * b[j].mass * mag;
      b[i].vz -= dz * b[j].mass * mag;
      b[j].vx += dx * b[i].mass * mag;
      b[j].vy += dy * b[i].mass * mag;
      b[j].vz += dz * b[i].mass * mag;
    }
  /* Positions move only after every pair is done, so all pulls come from the same positions; the
     move uses the new velocities. */
  for (int i = 0; i < 5; i++) {
    b[i].x += dt * b[i].vx;
    b[i].y += dt * b[i].vy;
    b[i].z += dt * b[i].vz;
  }
}

static int envInt(const char* name) {
  const char* v = getenv(name);
  return v ? atoi(v) : 0;
}

int main(void) {
  setBody(0, 0, 0, 0, 0, 0, 0, 1);
  setBody(1, 4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01,
          1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05, 9.54791938424326609e-04);
  setBody(2, 8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01,
          -2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05, 2.85885980666130812e-04);
  setBody(3, 1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01,
          2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05, 4.36624404335156298e-05);
  setBody(4, 1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01,
          2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05, 5.15138902046611451e-05);
  double px = 0, py = 0, pz = 0;
  for (int i = 0; i < 5; i++) {
    px += b[i].vx * b[i].mass; py += b[i].vy * b[i].mass; pz += b[i].vz * b[i].mass;
  }
  /* Body 0 has mass SOLAR_MASS and was at rest, so this velocity brings the total momentum to
     zero. */
  b[0].vx = -px / SOLAR_MASS; b[0].vy = -py / SOLAR_MASS; b[0].vz = -pz / SOLAR_MASS;
  int n = envInt("BENCH_N");
  printf("%lld\n", llrint(energy() * 1e9));
  for (int s = 0; s < n; s++) advance(0.01);
  printf("%lld\n", llrint(energy() * 1e9));
  return 0;
}
