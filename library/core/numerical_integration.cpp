/*
 * Builds quadrature tables into three mxMalloc arrays owned by the object: Gauss-Legendre nodes
 * and weights found by Newton iteration on Legendre polynomials, mapped onto [-1, 1], [a, b] or
 * [0, pi], or else midpoint rules. allocate_memory must run first, because it sets npoints and the
 * arrays that every rule method then fills in place. release_tables frees the arrays on
 * reallocation and on destruction. legendre feeds rule the values of P_n and P_{n-1}, and grule
 * and modifiedgrule choose one or two Newton passes. The object also carries the KZK parameter
 * block, which is set independently of the tables.
 */
#include "core/numerical_integration.h"

#include "core/interrupt.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr double kPi = 3.14159265358979;
constexpr double kHalfPi = 1.570796326794895;

// Legendre values at x by the three-term recurrence: *p = P_n(x), *q = P_{n-1}(x).
// A rule of n nodes takes n/2 of these, each of n steps: a large n polls for an
// interrupt within the recurrence too.
void legendre(int n, double x, double* p, double* q) {
    // Starts at P_0 = 1 and P_1 = x. Each step forms P_k = x P_{k-1} + (1 - 1/k)(x P_{k-1} -
    // P_{k-2}), which is the usual recurrence regrouped. For example, with x = 0.5 and k = 2 this
    // gives 0.25 + 0.5 * (-0.75) = -0.125 = P_2(0.5).
    double prev = 1.0, cur = x;
    // For n <= 1 no steps run, so *p = x and *q = 1. Chunk index j computes degree j + 2, so the
    // count n - 1 spans degrees 2 through n.
    for_each_chunk(n > 1 ? n - 1 : 0, [&](long long begin, long long end) {
        for (int k = static_cast<int>(begin) + 2; k <= static_cast<int>(end) + 1; ++k) {
            const double t = x * cur;
            const double d = t - prev;
            prev = cur;
            cur = d - d / k + t;
        }
    });
    *p = cur;
    *q = prev;
}

}  // namespace

// The null table pointers let release_tables and the getters treat an object that has not been
// allocated as empty.
NumericalIntegration::NumericalIntegration()
    : kzk_parameters{0.0f, 0.0f, 0.0f, 0.0f, 0.0f}, kzk_harmonics(0), kzk_focal_flag(0), npoints(0),
      abscissas(nullptr), weights(nullptr), cos_abscissas(nullptr) {}

NumericalIntegration::~NumericalIntegration() { release_tables(); }

// Frees only the pointers that are set and then nulls all three, so a repeated call does nothing.
void NumericalIntegration::release_tables() {
    if (abscissas != nullptr) mxFree(abscissas);
    if (cos_abscissas != nullptr) mxFree(cos_abscissas);
    if (weights != nullptr) mxFree(weights);
    abscissas = cos_abscissas = weights = nullptr;
}

bool NumericalIntegration::allocate_memory(int n) {
    if (n < 1) {
        mexPrintf("Illegal number of abscissas %d\n", n);
        mexErrMsgTxt("Specified number of abscissas is less than 1.\n");
        std::abort();  // not reached: the call has ended
    }
    release_tables();
    // npoints stays 0 until all three arrays exist. The new arrays are not initialised, and
    // cos_abscissas is written only by gauss_quadrature_cylindrical.
    npoints = 0;
    const std::size_t bytes = static_cast<std::size_t>(n) * sizeof(double);
    abscissas = static_cast<double*>(mxMalloc(bytes));
    cos_abscissas = static_cast<double*>(mxMalloc(bytes));
    weights = static_cast<double*>(mxMalloc(bytes));
    npoints = n;
    return true;
}

// Computes m = (n + 1) / 2 nodes on the positive side and mirrors each one into slot n - i. For n
// = 3, i = 1 fills x[0] and x[2], and i = 2 fills the middle x[1] twice.
void NumericalIntegration::rule(int n, double* x, double* w, bool second_pass) {
    if (n < 1) return;
    const int m = (n + 1) / 2;
    // n(n + 1) is the eigenvalue in the Legendre equation (1 - x^2) P'' - 2x P' + n(n + 1) P = 0,
    // which the derivative formulas below use.
    const double e1 = static_cast<double>(static_cast<long long>(n) * (n + 1));  // no int overflow
    const double factor = 1.0 + (1.0 - 1.0 / n) / (-8.0 * n * n);
    for (int i = 1; i <= m; ++i) {
        poll_interrupt();
        // Node i = 1 gets the largest guess, so the nodes come out in descending order. For n = 2:
        // cos(3 pi / 10) * (1 - 0.5 / 32) is about 0.5786, against the true node 1/sqrt(3), about
        // 0.57735.
        double x0 = std::cos(((4.0 * i - 1.0) * kPi) / (4.0 * n + 2.0)) * factor;
        double p = 0, pm = 0, d1 = 0, D1 = 0, D2 = 0, D3 = 0, D4 = 0, h = 0;
        for (int pass = 0; pass < (second_pass ? 2 : 1); ++pass) {
            if (pass == 1) x0 = x0 + h;  // start the second pass from the corrected node
            legendre(n, x0, &p, &pm);
            const double den = 1.0 - x0 * x0;
            d1 = n * (pm - x0 * p);  // (1 - x^2) P_n'(x)
            // Derivatives from the Legendre differential equation.
            D1 = d1 / den;
            // The second, third and fourth derivatives come from differentiating the Legendre
            // equation repeatedly. Each is divided by 1 - x^2, which is nonzero because every
            // guess lies strictly inside (-1, 1).
            D2 = (2.0 * x0 * D1 - e1 * p) / den;
            D3 = ((2.0 - e1) * D1 + 4.0 * x0 * D2) / den;
            D4 = ((6.0 - e1) * D2 + 6.0 * x0 * D3) / den;
            // Higher-order step, then one Newton correction on the Taylor expansions.
            const double u = p / D1, v = D2 / D1;
            // Starts from Newton's step -P/P' and adds curvature terms built from the ratios u =
            // P/P' and v = P''/P'.
            h = -u * (1.0 + (u * 0.5) * (v + u * (v * v - (u * D3) / (D1 * 3.0))));
            // P and dP are fourth-order Taylor estimates of P_n and P_n' at x0 + h. Their ratio is
            // the Newton correction subtracted from h.
            const double P = ((((h * 0.25) * D4 + D3) * (h / 3.0) + D2) * (h * 0.5) + D1) * h + p;
            const double dP = (((D4 * h) / 3.0 + D3) * (h * 0.5) + D2) * h + D1;
            const double step = P / dP;
            h = h - step;
            if (!second_pass || pass == 1) break;
            // A NaN ratio fails the comparison, so it also ends the iteration.
            if (!(std::fabs(step / (x0 + h)) > 1e-15)) break;
        }
        const double xn = x0 + h;
        // The change of (1 - x^2) P_n' over the step gives the weight.
        const double q = (((((h * 0.2) * D4 + D3) * (h * 0.25) + D2) * (h / 3.0) + D1) * (h * 0.5) + p) * (h * e1);
        // Applies w = 2 / ((1 - x^2) P_n'^2), written as 2 (1 - x^2) / ((1 - x^2) P_n')^2. For n =
        // 2, x = 1/sqrt(3) and P_2' = sqrt(3), which gives w = 1.
        const double wn = 2.0 * (1.0 - xn * xn) / ((d1 - q) * (d1 - q));
        x[i - 1] = xn;
        w[i - 1] = wn;
        x[n - i] = -xn;
        w[n - i] = wn;
    }
    // For odd n the middle node is set to exactly 0. Its weight keeps the iterated value.
    if (n % 2 == 1) x[m - 1] = 0.0;
}

void NumericalIntegration::grule(int n, double* x, double* w) { rule(n, x, w, false); }

void NumericalIntegration::modifiedgrule(int n, double* x, double* w) { rule(n, x, w, true); }

// Uses npoints and the arrays from allocate_memory, so allocate_memory must be called first.
bool NumericalIntegration::gauss_quadrature() {
    grule(npoints, abscissas, weights);
    return true;
}

// Rebuilds the [-1, 1] rule on every call, so repeated mappings do not compound. The map is x -> x
// (b - a)/2 + (a + b)/2. On [0, 2], the node 0.57735 becomes 1.57735 and its weight stays 1.
bool NumericalIntegration::gauss_quadrature(double a, double b) {
    grule(npoints, abscissas, weights);
    for (int i = 0; i < npoints; ++i) {
        abscissas[i] = abscissas[i] * (b - a) * 0.5 + (a + b) * 0.5;
        weights[i] = weights[i] * (b - a) * 0.5;
    }
    return true;
}

// The map x -> x pi/2 + pi/2 sends [-1, 1] to [0, pi] and scales each weight by pi/2.
bool NumericalIntegration::gauss_quadrature_cylindrical() {
    grule(npoints, abscissas, weights);
    for (int i = 0; i < npoints; ++i) {
        abscissas[i] = abscissas[i] * kPi * 0.5 + kHalfPi;
        cos_abscissas[i] = std::cos(abscissas[i]);
        weights[i] = weights[i] * kPi * 0.5;
    }
    return true;
}

bool NumericalIntegration::midpoint_rule() {
    if (npoints < 1) return true;
    // The early return keeps the division away from zero. For npoints = 4, h = 0.5 and the nodes
    // are -0.75, -0.25, 0.25 and 0.75.
    const double h = 2.0 / npoints;
    for (int i = 0; i < npoints; ++i) {
        abscissas[i] = i * h + (0.5 * h - 1.0);
        weights[i] = h;
    }
    return true;
}

bool NumericalIntegration::midpoint_rule(double a, double b) {
    if (npoints < 1) return true;
    // With b < a, h and so every weight is negative.
    const double h = (b - a) / npoints;
    for (int i = 0; i < npoints; ++i) {
        abscissas[i] = a + (i + 0.5) * h;
        weights[i] = h;
    }
    return true;
}

double NumericalIntegration::get_abscissa(int i) const {
    if (i < 0 || i >= npoints || abscissas == nullptr) return 0.0;
    return abscissas[i];
}

double NumericalIntegration::get_weight(int i) const {
    if (i < 0 || i >= npoints || weights == nullptr) return 0.0;
    return weights[i];
}

int NumericalIntegration::get_npoints() const { return npoints; }

void NumericalIntegration::set_kzk_parameters(float p0, float p1, float p2, float p3, float p4) {
    kzk_parameters[0] = p0;
    kzk_parameters[1] = p1;
    kzk_parameters[2] = p2;
    kzk_parameters[3] = p3;
    kzk_parameters[4] = p4;
}

// Writes only the first three entries of kzk_parameters, so entries 3 and 4 keep their earlier
// values.
void NumericalIntegration::cw_set_kzk_parameters(float p0, float p1, float p2, int harmonics, int focal_flag) {
    kzk_parameters[0] = p0;
    kzk_parameters[1] = p1;
    kzk_parameters[2] = p2;
    kzk_harmonics = harmonics;
    kzk_focal_flag = focal_flag;
}
