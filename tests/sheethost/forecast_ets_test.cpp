// The exponential smoothing forecasts: the AAA recursion against a hand
// calculation and an independent implementation, the fit against a fine
// grid, the season detection on series of known period, the prediction
// interval, and FORECAST.ETS and its companions with their documented
// arguments and errors.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "sheethost/calc/engine.h"
#include "sheethost/functions/ets_model.h"
#include "tests/sheethost/fixture.h"

namespace quorix::sheet {
namespace {

using testing::Expect;
using testing::matches;

// Trend, a season of `period` and a fixed wobble, at t = 1, 2, ...
std::vector<double> seasonal(int n, int period, double noise = 0.4) {
    std::vector<double> y;
    for (int t = 1; t <= n; ++t)
        y.push_back(20 + 0.5 * t + 6 * std::sin(2 * M_PI * t / period) + noise * std::sin(t * 2.3) + noise * ((t * 7) % 5 - 2) / 2);
    return y;
}

// The textbook Holt-Winters additive method written out over time-indexed
// arrays: l[t], b[t], s[t] for t = 1..n, started from the first two cycles.
struct Reference {
    std::vector<double> fitted;
    double sse = 0, forecastAhead3 = 0;
};
Reference holtWinters(const std::vector<double>& y, int m, double a, double b, double g) {
    const int n = int(y.size());
    std::vector<double> l(size_t(n) + 1), tr(size_t(n) + 1), s(size_t(n) + 1, 0.0);
    double c1 = 0, c2 = 0;
    for (int i = 0; i < m; ++i) c1 += y[size_t(i)] / m, c2 += y[size_t(i + m)] / m;
    tr[size_t(m)] = (c2 - c1) / m;
    l[size_t(m)] = c1 + tr[size_t(m)] * (m - 1) / 2.0;
    if (m > 1)
        for (int i = 1; i <= m; ++i) s[size_t(i)] = y[size_t(i - 1)] - (c1 + tr[size_t(m)] * (i - (m + 1) / 2.0));
    Reference r;
    for (int t = m + 1; t <= n; ++t) {
        const double f = l[size_t(t - 1)] + tr[size_t(t - 1)] + s[size_t(t - m)];
        r.fitted.push_back(f);
        r.sse += (y[size_t(t - 1)] - f) * (y[size_t(t - 1)] - f);
        l[size_t(t)] = a * (y[size_t(t - 1)] - s[size_t(t - m)]) + (1 - a) * (l[size_t(t - 1)] + tr[size_t(t - 1)]);
        tr[size_t(t)] = b * (l[size_t(t)] - l[size_t(t - 1)]) + (1 - b) * tr[size_t(t - 1)];
        s[size_t(t)] = m > 1 ? g * (y[size_t(t - 1)] - l[size_t(t)]) + (1 - g) * s[size_t(t - m)] : 0.0;
    }
    // Three steps ahead: the seasonal term of time n + 3 is that of n + 3 − m·k.
    int back = n + 3;
    while (back > n) back -= m;
    r.forecastAhead3 = l[size_t(n)] + 3 * tr[size_t(n)] + s[size_t(back)];
    return r;
}

TEST(EtsModel, HandComputedHoltRecursion) {
    // l1 = 1, b1 = 2; t2: f 3, l 3, b 2; t3: f 5, l 4.5, b 1.75; t4: f 6.25, l 6.625, b 1.9375.
    const std::vector<double> y{1, 3, 4, 7};
    const ets::Run r = ets::smooth(y, 1, {0.5, 0.5, 0});
    ASSERT_EQ(r.fitted.size(), 3u);
    EXPECT_DOUBLE_EQ(r.fitted[0], 3);
    EXPECT_DOUBLE_EQ(r.fitted[1], 5);
    EXPECT_DOUBLE_EQ(r.fitted[2], 6.25);
    EXPECT_DOUBLE_EQ(r.sse, 1.5625);
    EXPECT_DOUBLE_EQ(r.level, 6.625);
    EXPECT_DOUBLE_EQ(r.trend, 1.9375);
    EXPECT_DOUBLE_EQ(ets::forecast(r, 1, y.size(), 2), 10.5);
}

TEST(EtsModel, RecursionAgreesWithTheTextbookMethod) {
    const struct { int m; double a, b, g; } cases[] = {
        {1, 0.3, 0.1, 0}, {1, 0.9, 0.6, 0}, {4, 0.3, 0.1, 0.2}, {7, 0.5, 0.05, 0.7}, {7, 1, 1, 1}, {12, 0.1, 0.3, 0.4}};
    for (const auto& c : cases) {
        const auto y = seasonal(40, c.m == 1 ? 5 : c.m);
        const ets::Run r = ets::smooth(y, c.m, {c.a, c.b, c.g});
        const Reference ref = holtWinters(y, c.m, c.a, c.b, c.g);
        ASSERT_EQ(r.fitted.size(), ref.fitted.size()) << "m " << c.m;
        for (size_t i = 0; i < r.fitted.size(); ++i) EXPECT_NEAR(r.fitted[i], ref.fitted[i], 1e-9) << "m " << c.m << " i " << i;
        EXPECT_NEAR(r.sse, ref.sse, 1e-9 * ref.sse);
        EXPECT_NEAR(ets::forecast(r, c.m, y.size(), 3), ref.forecastAhead3, 1e-9);
    }
}

TEST(EtsModel, FitIsNoWorseThanAFineGrid) {
    for (int m : {1, 4}) {
        const auto y = seasonal(36, m == 1 ? 9 : m, 2.0);
        const ets::Params p = ets::fit(y, m);
        const double best = ets::smooth(y, m, p).sse;
        double grid = INFINITY;
        for (int i = 0; i <= 20; ++i)
            for (int j = 0; j <= 20; ++j)
                for (int k = 0; k <= (m > 1 ? 20 : 0); ++k)
                    grid = std::min(grid, ets::smooth(y, m, {i / 20.0, j / 20.0, k / 20.0}).sse);
        EXPECT_LE(best, grid * (1 + 1e-9)) << "m " << m;
        EXPECT_EQ(ets::fit(y, m).alpha, p.alpha);  // deterministic
    }
}

TEST(EtsModel, DetectsTheSeasonOfASeries) {
    EXPECT_EQ(ets::detectSeasonality(seasonal(60, 7), 8760), 7);
    EXPECT_EQ(ets::detectSeasonality(seasonal(96, 12), 8760), 12);
    EXPECT_EQ(ets::detectSeasonality(seasonal(40, 4), 8760), 4);
    std::vector<double> line;
    for (int t = 0; t < 50; ++t) line.push_back(3 + 2 * t);
    EXPECT_EQ(ets::detectSeasonality(line, 8760), 1);
    EXPECT_EQ(ets::detectSeasonality(seasonal(60, 7), 5), 1);  // longer seasons than allowed are not looked for
}

TEST(EtsModel, IntervalSumsTheErrorTermsOfEachStep) {
    const auto y = seasonal(40, 4, 1.0);
    const ets::Params p{0.4, 0.2, 0.3};
    const ets::Run r = ets::smooth(y, 4, p);
    const double sigma = std::sqrt(r.sse / double(r.fitted.size())), z = 1.959963984540054;
    for (int h : {1, 2, 4, 5, 9, 30}) {
        double sum = 1;
        for (int j = 1; j < h; ++j) {
            const double c = p.alpha + p.alpha * p.beta * j + (j % 4 == 0 ? p.gamma * (1 - p.alpha) : 0);
            sum += c * c;
        }
        EXPECT_NEAR(ets::intervalHalfWidth(r, p, 4, h, 0.95), z * sigma * std::sqrt(sum), 1e-9) << "h " << h;
    }
}

// Sheet1: A1:A48 timeline 1..48, B the seasonal series of period 6, C the
// same timeline in reverse order, D the values of C; E1:E5 = 1,2,3,5,6 with
// F1:F5 = 10,20,30,50,60 (one point missing); G1:G6 = 1,1,2,3,4,5 with
// H1:H6 = 1,3,5,7,9,11 (a duplicate); I1 = "text"; J1 = #DIV/0!.
Workbook etsBook() {
    Workbook wb;
    wb.addSheet("Sheet1");
    auto set = [&](int32_t r, int32_t c, Value v) { wb.setValue({0, r, c}, std::move(v)); };
    const auto y = seasonal(48, 6);
    for (int32_t t = 0; t < 48; ++t) {
        set(t, 0, Value::number(t + 1));
        set(t, 1, Value::number(y[size_t(t)]));
        set(t, 2, Value::number(48 - t));
        set(t, 3, Value::number(y[size_t(47 - t)]));
    }
    const double e[] = {1, 2, 3, 5, 6}, f[] = {10, 20, 30, 50, 60};
    for (int32_t i = 0; i < 5; ++i) set(i, 4, Value::number(e[i])), set(i, 5, Value::number(f[i]));
    const double g[] = {1, 1, 2, 3, 4, 5}, h[] = {1, 3, 5, 7, 9, 11};
    for (int32_t i = 0; i < 6; ++i) set(i, 6, Value::number(g[i])), set(i, 7, Value::number(h[i]));
    set(0, 8, Value::text("text"));
    set(0, 9, Value::error(ErrorCode::Div0));
    return wb;
}

Value eval(Engine& engine, const std::string& formula) { return engine.evaluate(formula, {0, 60, 20}); }

TEST(ForecastEts, ForecastsFollowTheFittedModel) {
    Workbook wb = etsBook();
    Engine engine(wb);
    const auto y = seasonal(48, 6);
    const ets::Params p = ets::fit(y, 6);
    const ets::Run r = ets::smooth(y, 6, p);
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS(52,B1:B48,A1:A48)"), ets::forecast(r, 6, 48, 4)));
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS(52,B1:B48,A1:A48,6)"), ets::forecast(r, 6, 48, 4)));
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS(52,D1:D48,C1:C48)"), ets::forecast(r, 6, 48, 4)));  // unsorted timeline
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS.SEASONALITY(B1:B48,A1:A48)"), 6.0));
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS.STAT(B1:B48,A1:A48,1)"), p.alpha));
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS.STAT(B1:B48,A1:A48,3)"), p.gamma));
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS.STAT(B1:B48,A1:A48,3,0)"), 0.0));
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS.STAT(B1:B48,A1:A48,7)"), std::sqrt(r.sse / 42)));
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS.STAT(B1:B48,A1:A48,8)"), 1.0));
    // A line is forecast exactly, with no spread.
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS(10,H1:H6,G1:G6,0,1,4)"), 21.0));
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS.CONFINT(10,{1,3,5,7},{1,2,3,4})"), 0.0));
}

TEST(ForecastEts, DuplicatesAreAggregatedAndGapsCompleted) {
    Workbook wb = etsBook();
    Engine engine(wb);
    auto same = [&](const std::string& a, const std::string& b) {
        Value x = eval(engine, a), y = eval(engine, b);
        ASSERT_TRUE(x.isNumber()) << a;
        EXPECT_TRUE(matches(x, y.num())) << a << " vs " << b;
    };
    // G1:G6 holds time 1 twice, with values 1 and 3.
    same("FORECAST.ETS(8,H1:H6,G1:G6,0)", "FORECAST.ETS(8,{2,5,7,9,11},{1,2,3,4,5},0)");
    same("FORECAST.ETS(8,H1:H6,G1:G6,0,1,7)", "FORECAST.ETS(8,{4,5,7,9,11},{1,2,3,4,5},0)");
    same("FORECAST.ETS(8,H1:H6,G1:G6,0,1,4)", "FORECAST.ETS(8,{3,5,7,9,11},{1,2,3,4,5},0)");
    same("FORECAST.ETS(8,H1:H6,G1:G6,0,1,2)", "FORECAST.ETS(8,{2,1,1,1,1},{1,2,3,4,5},0)");
    // E1:E5 misses time 4: its neighbours' mean, or 0.
    same("FORECAST.ETS(9,F1:F5,E1:E5,0)", "FORECAST.ETS(9,{10,20,30,40,50,60},{1,2,3,4,5,6},0)");
    same("FORECAST.ETS(9,F1:F5,E1:E5,0,0)", "FORECAST.ETS(9,{10,20,30,0,50,60},{1,2,3,4,5,6},0)");
    EXPECT_TRUE(matches(eval(engine, "FORECAST.ETS.STAT(F1:F5,E1:E5,8)"), 1.0));
}

TEST(ForecastEts, IntervalWidensWithTheHorizon) {
    Workbook wb = etsBook();
    Engine engine(wb);
    double before = 0;
    for (int target = 49; target <= 90; target += 3) {
        Value w = eval(engine, "FORECAST.ETS.CONFINT(" + std::to_string(target) + ",B1:B48,A1:A48)");
        ASSERT_TRUE(w.isNumber()) << target;
        EXPECT_GT(w.num(), before) << target;
        before = w.num();
    }
    Value narrow = eval(engine, "FORECAST.ETS.CONFINT(60,B1:B48,A1:A48,0.5)");
    Value wide = eval(engine, "FORECAST.ETS.CONFINT(60,B1:B48,A1:A48,0.99)");
    EXPECT_LT(narrow.num(), wide.num());
}

TEST(ForecastEts, DocumentedErrors) {
    Workbook wb = etsBook();
    Engine engine(wb);
    constexpr ErrorCode kNum = ErrorCode::Num, kNA = ErrorCode::NA, kValue = ErrorCode::Value;
    const std::pair<const char*, Expect> cases[] = {
        {"FORECAST.ETS(50,B1:B48,A1:A47)", kNA},                    // sizes differ
        {"FORECAST.ETS(50,{1,2,3,4},{1,2,3,4.5})", kNum},           // no constant step
        {"FORECAST.ETS(50,{1,2,3,4},{2,2,2,2})", kNum},             // one time only
        {"FORECAST.ETS(20,{1,2,3,4},{1,3,5,11})", kNum},            // more than 30% missing
        {"FORECAST.ETS(40,B1:B48,A1:A48)", kNum},                   // before the end of the timeline
        {"FORECAST.ETS(50,B1:B48,A1:A48,-1)", kNum},
        {"FORECAST.ETS(50,B1:B48,A1:A48,8761)", kNum},
        {"FORECAST.ETS(50,B1:B48,A1:A48,25)", kNum},                // fewer than two seasons of data
        {"FORECAST.ETS(50,B1:B48,A1:A48,1,2)", kNum},               // data_completion
        {"FORECAST.ETS(50,B1:B48,A1:A48,1,1,0)", kNum},             // aggregation
        {"FORECAST.ETS(50,B1:B48,A1:A48,1,1,8)", kNum},
        {"FORECAST.ETS.STAT(B1:B48,A1:A48,0)", kNum},               // statistic_type
        {"FORECAST.ETS.STAT(B1:B48,A1:A48,9)", kNum},
        {"FORECAST.ETS.CONFINT(50,B1:B48,A1:A48,0)", kNum},         // confidence_level
        {"FORECAST.ETS.CONFINT(50,B1:B48,A1:A48,1)", kNum},
        {"FORECAST.ETS(\"later\",B1:B48,A1:A48)", kValue},
        {"FORECAST.ETS(50,B1:B48,A1:A48,\"x\")", kValue},
        {"FORECAST.ETS(50,I1:I4,A1:A4)", kValue},                   // text among the values
        {"FORECAST.ETS(50,B1:B4,I1:I4)", kValue},
        {"FORECAST.ETS(50,J1:J4,A1:A4)", ErrorCode::Div0},          // an error among them
        {"FORECAST.ETS.SEASONALITY(B1:B48,A1:A47)", kNA},
        {"FORECAST.ETS.SEASONALITY(B1:B48,A1:A48,3)", kNum},
    };
    for (const auto& [formula, expected] : cases) EXPECT_TRUE(matches(eval(engine, formula), expected)) << "=" << formula;
}

}  // namespace
}  // namespace quorix::sheet
