' The five-body planetary simulation, n steps; prints the energy before and
' after in units of 1e-9.
CONST PI = 3.141592653589793
CONST SOLAR_MASS = 4 * PI * PI
CONST DAYS = 365.24

TYPE Body
	x AS DOUBLE
	y AS DOUBLE
	z AS DOUBLE
	vx AS DOUBLE
	vy AS DOUBLE
	vz AS DOUBLE
	mass AS DOUBLE
END TYPE

DIM SHARED b(0 TO 4) AS Body

SUB setBody(byval i AS LONG, byval x AS DOUBLE, byval y AS DOUBLE, byval z AS DOUBLE, _
            byval vx AS DOUBLE, byval vy AS DOUBLE, byval vz AS DOUBLE, byval mass AS DOUBLE)
	b(i).x = x : b(i).y = y : b(i).z = z
	b(i).vx = vx * DAYS : b(i).vy = vy * DAYS : b(i).vz = vz * DAYS
	b(i).mass = mass * SOLAR_MASS
END SUB

FUNCTION energy() AS DOUBLE
	DIM e AS DOUBLE = 0
	FOR i AS LONG = 0 TO 4
		e += 0.5 * b(i).mass * (b(i).vx * b(i).vx + b(i).vy * b(i).vy + b(i).vz * b(i).vz)
		FOR j AS LONG = i + 1 TO 4
			DIM dx AS DOUBLE = b(i).x - b(j).x
			DIM dy AS DOUBLE = b(i).y - b(j).y
			DIM dz AS DOUBLE = b(i).z - b(j).z
			e -= b(i).mass * b(j).mass / SQR(dx * dx + dy * dy + dz * dz)
		NEXT
	NEXT
	RETURN e
END FUNCTION

SUB advance(byval dt AS DOUBLE)
	FOR i AS LONG = 0 TO 4
		FOR j AS LONG = i + 1 TO 4
			DIM dx AS DOUBLE = b(i).x - b(j).x
			DIM dy AS DOUBLE = b(i).y - b(j).y
			DIM dz AS DOUBLE = b(i).z - b(j).z
			DIM d2 AS DOUBLE = dx * dx + dy * dy + dz * dz
			DIM mag AS DOUBLE = dt / (d2 * SQR(d2))
			b(i).vx -= dx * b(j).mass * mag
			b(i).vy -= dy * b(j).mass * mag
			b(i).vz -= dz * b(j).mass * mag
			b(j).vx += dx * b(i).mass * mag
			b(j).vy += dy * b(i).mass * mag
			b(j).vz += dz * b(i).mass * mag
		NEXT
	NEXT
	FOR i AS LONG = 0 TO 4
		b(i).x += dt * b(i).vx
		b(i).y += dt * b(i).vy
		b(i).z += dt * b(i).vz
	NEXT
END SUB

setBody(0, 0, 0, 0, 0, 0, 0, 1)
setBody(1, 4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01, _
        1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05, 9.54791938424326609e-04)
setBody(2, 8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01, _
        -2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05, 2.85885980666130812e-04)
setBody(3, 1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01, _
        2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05, 4.36624404335156298e-05)
setBody(4, 1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01, _
        2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05, 5.15138902046611451e-05)
DIM px AS DOUBLE, py AS DOUBLE, pz AS DOUBLE
FOR i AS LONG = 0 TO 4
	px += b(i).vx * b(i).mass : py += b(i).vy * b(i).mass : pz += b(i).vz * b(i).mass
NEXT
b(0).vx = -px / SOLAR_MASS : b(0).vy = -py / SOLAR_MASS : b(0).vz = -pz / SOLAR_MASS

DIM n AS LONG = VALINT(ENVIRON("BENCH_N"))
PRINT CLNGINT(energy() * 1e9)
FOR s AS LONG = 1 TO n
	advance(0.01)
NEXT
PRINT CLNGINT(energy() * 1e9)
