// Building CW plug-in arguments in C++ tests: transducer arrays, grids, media.
#ifndef QUARN_TESTS_CW_FIXTURE_H
#define QUARN_TESTS_CW_FIXTURE_H

#include "mx_fixture.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace testutil {

// One element of a transducer array: shape, numeric fields and vectors.
struct ElementSpec {
    // Stored in the "shape" field as a character array.
    std::string shape;
    // Each entry becomes a field of its own, named by its key and holding a scalar.
    std::map<std::string, double> scalars;
    // Copied as a 1 x n row of whatever length the vector has.
    std::vector<double> center{0, 0, 0};
    std::vector<double> euler{0, 0, 0};
};

// A 1 x n transducer array structure; every element has the union of the fields.
inline mxArray* transducer_array(Arena& arena, const std::vector<ElementSpec>& elements) {
    // The three fixed fields come first, then each scalar name in the order it first appears,
    // skipping repeats; an element without one of those names leaves that field unset.
    std::vector<std::string> names = {"shape", "center", "euler"};
    for (const ElementSpec& e : elements)
        for (auto& kv : e.scalars)
            if (std::find(names.begin(), names.end(), kv.first) == names.end()) names.push_back(kv.first);
    // These pointers point into names, which stays alive until the structure is created.
    std::vector<const char*> cnames;
    for (auto& n : names) cnames.push_back(n.c_str());
    // The arena takes the structure, and each value set below with mxSetField then belongs to the
    // structure.
    mxArray* a = arena.own(mxCreateStructMatrix(1, elements.size(), static_cast<int>(cnames.size()), cnames.data()));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        const ElementSpec& e = elements[i];
        mxSetField(a, i, "shape", create_chars(e.shape));
        mxArray* c = mxCreateDoubleMatrix(1, e.center.size(), mxREAL);
        std::copy(e.center.begin(), e.center.end(), mxGetPr(c));
        mxSetField(a, i, "center", c);
        mxArray* u = mxCreateDoubleMatrix(1, e.euler.size(), mxREAL);
        std::copy(e.euler.begin(), e.euler.end(), mxGetPr(u));
        mxSetField(a, i, "euler", u);
        for (auto& kv : e.scalars) mxSetField(a, i, kv.first.c_str(), mxCreateDoubleScalar(kv.second));
    }
    return a;
}

// A grid structure with the bounds of each axis and delta stored as a 1 x 3 row, so delta needs
// three values.
inline mxArray* lattice(Arena& arena, double xmin, double xmax, double ymin, double ymax, double zmin, double zmax,
                        std::vector<double> delta) {
    return arena.structure({{"xmin", arena.scalar(xmin)}, {"xmax", arena.scalar(xmax)},
                            {"ymin", arena.scalar(ymin)}, {"ymax", arena.scalar(ymax)},
                            {"zmin", arena.scalar(zmin)}, {"zmax", arena.scalar(zmax)},
                            {"delta", arena.real({1, 3}, delta)}});
}

// An M x 3 point list.
inline mxArray* point_list(Arena& arena, const std::vector<std::vector<double>>& points) {
    // Column-major fill: coordinate k of point i goes to i + k M. For two points this gives {x0,
    // x1, y0, y1, z0, z1}, and each point needs three values.
    std::vector<double> v(points.size() * 3);
    for (std::size_t i = 0; i < points.size(); ++i)
        for (std::size_t k = 0; k < 3; ++k) v[i + k * points.size()] = points[i][k];
    return arena.structure({{"coordinates", arena.real({points.size(), 3}, v)}});
}

// Only the sound speed, density and attenuation can be set; the thermal and nonlinear fields
// always get the fixed values below.
inline mxArray* medium(Arena& arena, double c = 1500, double rho = 1000, double alpha = 0) {
    return arena.structure({{"soundspeed", arena.scalar(c)}, {"density", arena.scalar(rho)},
                            {"attenuationdBcmMHz", arena.scalar(alpha)}, {"bloodperfusion", arena.scalar(0.5)},
                            {"specificheat", arena.scalar(3600)}, {"specificheatofblood", arena.scalar(3800)},
                            {"thermalconductivity", arena.scalar(0.5)}, {"nonlinearityparameter", arena.scalar(3.5)},
                            {"powerlawexponent", arena.scalar(1.1)}});
}

// Reads the real and imaginary parts of each element in storage order.
inline std::vector<std::complex<double>> complex_values(const mxArray* a) {
    std::vector<std::complex<double>> v;
    const mxComplexDouble* p = mxGetComplexDoubles(a);
    for (std::size_t i = 0; i < mxGetNumberOfElements(a); ++i) v.emplace_back(p[i].real, p[i].imag);
    return v;
}

}  // namespace testutil

#endif
