"""Our own synthesis along rings, for the benchmark's comparison with ducc0: NumPy recursion and FFT.

Per degree n, the fully normalised P̄nm(sin φ) of every order m and every ring
come from the standard column recursion in n (seeded by the sectoral
P̄mm ~ cos^m φ); their sums with the coefficients give, per ring and order,
the cosine and sine amplitudes, and one FFT per ring sums over longitude
(orders above half the ring's nodes fold onto the ones below).
The north component uses cos φ dP̄nm/dφ, so it is left undefined at the poles.
"""

import numpy as np


def own_synthesis(model, radius, latitudes, longitude_count, degree):
    """Potential, radial, north and east (SI), shape (4, latitudes, longitude_count - 1): λ = -180 ... 180 - step."""
    N = degree
    t, u = np.sin(np.radians(latitudes)), np.cos(np.radians(latitudes))
    q = model.gm / radius * (model.reference_radius / radius) ** np.arange(N + 1)
    C, S = model.C[:N + 1, :N + 1], model.S[:N + 1, :N + 1]
    m = np.arange(N + 1)[:, None]
    seeds = np.ones((N + 1, t.size))
    with np.errstate(under="ignore"):
        for k in range(1, N + 1):
            seeds[k] = np.sqrt(3.0 if k == 1 else (2 * k + 1) / (2 * k)) * u * seeds[k - 1]
        sums = np.zeros((4, N + 1, t.size))  # cosine and sine amplitudes: potential, radial
        slopes = np.zeros((2, N + 1, t.size))  # cos φ ∂/∂φ of the potential's amplitudes
        before, previous = np.zeros((N + 1, t.size)), np.zeros((N + 1, t.size))
        for n in range(N + 1):
            current = np.zeros((N + 1, t.size))
            mm = np.arange(n)[:, None]
            if n >= 1:
                a = np.sqrt((2 * n - 1) * (2 * n + 1) / ((n - mm) * (n + mm)))
                b = np.sqrt((2 * n + 1) * np.maximum(n + mm - 1, 0) * np.maximum(n - mm - 1, 0)
                            / ((n - mm) * (n + mm) * max(2 * n - 3, 1)))
                current[:n] = a * t * previous[:n] - b * before[:n]
            current[n] = seeds[n]
            if n >= 2:
                c, s = q[n] * C[n][:, None], q[n] * S[n][:, None]
                sums[0] += c * current
                sums[1] += s * current
                sums[2] -= (n + 1) / radius * c * current
                sums[3] -= (n + 1) / radius * s * current
                # cos φ dP̄nm/dφ = -n sin φ P̄nm + √((2n+1)(n²-m²)/(2n-1)) P̄n-1,m
                d = -n * t * current + np.sqrt((2 * n + 1) * np.maximum(n * n - m * m, 0) / (2 * n - 1)) * previous
                slopes[0] += c * d
                slopes[1] += s * d
            before, previous = previous, current
    nodes = longitude_count - 1
    with np.errstate(divide="ignore", invalid="ignore"):
        fields = [(sums[0], sums[1]), (sums[2], sums[3]), (slopes[0] / (radius * u), slopes[1] / (radius * u)),
                  (m * sums[1] / (radius * u), -m * sums[0] / (radius * u))]
    out = np.empty((4, t.size, nodes))
    phase = (-1.0) ** np.arange(N + 1)  # the first node is at λ = -180°
    for k, (cosine, sine) in enumerate(fields):
        spectrum = np.zeros((t.size, nodes), dtype=complex)
        np.add.at(spectrum, (slice(None), np.arange(N + 1) % nodes), ((cosine - 1j * sine) * phase[:, None]).T)
        out[k] = (np.fft.ifft(spectrum, axis=1) * nodes).real
    return out
