#include <array>

#include "addin/entry/funcdefs.h"

// Every procedure the table names, declared weak: a function this build does
// not define resolves to null, and its row is left out of the registration.
// Only the address is used, so the declared type is immaterial; protected, so
// that the loader never binds them to some other module. The functions every
// build has are declared without the weak mark, so that losing one fails the
// link instead of dropping its row.
extern "C" {
void QxOutput() __attribute__((weak, visibility("protected")));
void QxSensInput() __attribute__((weak, visibility("protected")));
void QxRunSensInput() __attribute__((weak, visibility("protected")));
void QxRunOutput() __attribute__((weak, visibility("protected")));
void QxNormal() __attribute__((weak, visibility("protected")));
void QxUniform01() __attribute__((weak, visibility("protected")));
void QxUniform() __attribute__((weak, visibility("protected")));
void QxBernoulli() __attribute__((weak, visibility("protected")));
void QxDice() __attribute__((weak, visibility("protected")));
void QxExponential() __attribute__((weak, visibility("protected")));
void QxTriangle() __attribute__((weak, visibility("protected")));
void QxWeibull() __attribute__((weak, visibility("protected")));
void QxLognormal() __attribute__((weak, visibility("protected")));
void QxLognormal2() __attribute__((weak, visibility("protected")));
void QxGamma() __attribute__((weak, visibility("protected")));
void QxBeta() __attribute__((weak, visibility("protected")));
void QxBeta4() __attribute__((weak, visibility("protected")));
void QxRelativeRisk() __attribute__((weak, visibility("protected")));
void QxBinomial() __attribute__((weak, visibility("protected")));
void QxPoisson() __attribute__((weak, visibility("protected")));
void QxGeometric() __attribute__((weak, visibility("protected")));
void QxNegbinomial() __attribute__((weak, visibility("protected")));
void QxStudentst() __attribute__((weak, visibility("protected")));
void QxRayleigh() __attribute__((weak, visibility("protected")));
void QxChi2() __attribute__((weak, visibility("protected")));
void QxLogistic() __attribute__((weak, visibility("protected")));
void QxLoglogistic() __attribute__((weak, visibility("protected")));
void QxInverseGaussian() __attribute__((weak, visibility("protected")));
void QxPareto() __attribute__((weak, visibility("protected")));
void QxHypergeometric() __attribute__((weak, visibility("protected")));
void QxErlang() __attribute__((weak, visibility("protected")));
void QxPearson5() __attribute__((weak, visibility("protected")));
void QxPearson6() __attribute__((weak, visibility("protected")));
void QxPert() __attribute__((weak, visibility("protected")));
void QxPolya() __attribute__((weak, visibility("protected")));
void QxDelaporte() __attribute__((weak, visibility("protected")));
void QxFixed() __attribute__((weak, visibility("protected")));
void QxConditional() __attribute__((weak, visibility("protected")));
void QxTruncate() __attribute__((weak, visibility("protected")));
void QxEmpirical() __attribute__((weak, visibility("protected")));
void QxSurvival() __attribute__((weak, visibility("protected")));
void QxSurvival2() __attribute__((weak, visibility("protected")));
void QxNonparamCom() __attribute__((visibility("protected")));
void QxNonparam() __attribute__((visibility("protected")));
void QxRandomiseCom() __attribute__((visibility("protected")));
void QxRandomise() __attribute__((visibility("protected")));
void QxMultinomial() __attribute__((visibility("protected")));
void QxMultinomialCom() __attribute__((visibility("protected")));
void QxDirichlet() __attribute__((visibility("protected")));
void QxDirichletCom() __attribute__((visibility("protected")));
void QxCorrNormal() __attribute__((visibility("protected")));
void QxCorrNormalCom() __attribute__((visibility("protected")));
void QxRankCorr() __attribute__((visibility("protected")));
void QxRankCorrCom() __attribute__((visibility("protected")));
void QxDirichletCorr() __attribute__((visibility("protected")));
void QxDirichletCorrIn() __attribute__((visibility("protected")));
void QxDirichletCorrOut() __attribute__((visibility("protected")));
void QxMultinomialCorr() __attribute__((visibility("protected")));
void QxMultinomialCorrIn() __attribute__((visibility("protected")));
void QxMultinomialCorrOut() __attribute__((visibility("protected")));
void QxOneOffCostDisc() __attribute__((weak, visibility("protected")));
void QxAnnualCostDisc() __attribute__((weak, visibility("protected")));
void QxLYDisc() __attribute__((weak, visibility("protected")));
void QxHALYDisc() __attribute__((weak, visibility("protected")));
void QxIteration() __attribute__((weak, visibility("protected")));
void QxSetItno() __attribute__((weak, visibility("protected")));
void QxReadSetItno() __attribute__((weak, visibility("protected")));
void QxRunno() __attribute__((weak, visibility("protected")));
void QxRunning() __attribute__((weak, visibility("protected")));
void QxOptiRun() __attribute__((weak, visibility("protected")));
void QxItMinimCreate() __attribute__((weak, visibility("protected")));
void QxStore() __attribute__((weak, visibility("protected")));
void QxRetrieve() __attribute__((weak, visibility("protected")));
void QxStoreArray() __attribute__((weak, visibility("protected")));
void QxRetrieveArray() __attribute__((weak, visibility("protected")));
void QxCondStoreArray() __attribute__((weak, visibility("protected")));
void QxCondRetrieveArray() __attribute__((weak, visibility("protected")));
void QxSortedArray() __attribute__((weak, visibility("protected")));
void QxItnum() __attribute__((weak, visibility("protected")));
void QxItnumBlock() __attribute__((weak, visibility("protected")));
void QxSwitch() __attribute__((weak, visibility("protected")));
void QxDetSens() __attribute__((weak, visibility("protected")));
void QxFreemaps() __attribute__((weak, visibility("protected")));
void QxWriteres() __attribute__((weak, visibility("protected")));
void QxResetdll() __attribute__((weak, visibility("protected")));
void QxGetinvars() __attribute__((weak, visibility("protected")));
void QxReadconds() __attribute__((weak, visibility("protected")));
void QxCreatemaps() __attribute__((weak, visibility("protected")));
void QxMean() __attribute__((weak, visibility("protected")));
void QxMin() __attribute__((weak, visibility("protected")));
void QxMax() __attribute__((weak, visibility("protected")));
void QxStDev() __attribute__((weak, visibility("protected")));
void QxTotal() __attribute__((weak, visibility("protected")));
void QxCorrelation() __attribute__((weak, visibility("protected")));
void QxPercentile() __attribute__((weak, visibility("protected")));
void QxData() __attribute__((weak, visibility("protected")));
void QxDataArray() __attribute__((weak, visibility("protected")));
void QxRunDataArray() __attribute__((weak, visibility("protected")));
void QxShowAddress() __attribute__((weak, visibility("protected")));
void QxVersion() __attribute__((weak, visibility("protected")));
void QxMinimize() __attribute__((weak, visibility("protected")));
void QxMinimizeResult() __attribute__((weak, visibility("protected")));
}

namespace quorix::entry {

namespace {
constexpr std::array<const char*, 8> none {"", "", "", "", "", "", "", ""};
}  // namespace

const std::array<TFuncDef, kFuncDefCount> funcdefs {{
    // 0
    {"QxOutput", 2, "BQB!", "name,value", 1, "Returns value, and stores value at each iteration",
     {"Unique name of more than 0 length", "Value to be stored", "", "", "", "", "", ""}, &QxOutput},
    // 1
    {"QxSensInput", 2, "BQB!", "name,value", 1, "Returns value, and associates name with this input for use in sensitivity analysis",
     {"Unique name of more than 0 length", "The input value to be associated with name", "", "", "", "", "", ""}, &QxSensInput},
    // 2
    {"QxRunSensInput", 2, "BQB!", "name,value", 1, "Returns value, and associates name with this input for use in sensitivity analysis in a muliple runs session",
     {"Unique name of more than 0 length", "The input value to be associated with name", "", "", "", "", "", ""}, &QxRunSensInput},
    // 3
    {"QxRunOutput", 2, "BQB!", "name,value", 1, "Returns value, and stores value at the end of a run in a muliple runs session",
     {"Unique name of more than 0 length", "Value to be stored", "", "", "", "", "", ""}, &QxRunOutput},
    // 4
    {"QxNormal", 2, "BBB!", "mu,sig", 1, "Returns a random draw from the Normal distribution",
     {"Mean", "Standard deviation ", "", "", "", "", "", ""}, &QxNormal},
    // 5
    {"QxUniform01", 0, "B!", "", 1, "Returns a random draw from the continuous Uniform distribution between 0 and 1",
     none, &QxUniform01},
    // 6
    {"QxUniform", 2, "BBB!", "min,max", 1, "Returns a random draw from the continuous Uniform distribution between min and max",
     {"Lower bound, real < max", "Upper bound, real > min", "", "", "", "", "", ""}, &QxUniform},
    // 7
    {"QxBernoulli", 1, "BB!", "p", 1, "Returns a random draw from the discrete Bernoulli distribution",
     {"Probability of success", "", "", "", "", "", "", ""}, &QxBernoulli},
    // 8
    {"QxDice", 1, "BJ!", "sides", 1, "Returns a random draw from the discrete Uniform distribution between 1 and sides (inclusive)",
     {"Integer > 1", "", "", "", "", "", "", ""}, &QxDice},
    // 9
    {"QxExponential", 1, "BB!", "beta", 1, "Returns a random draw from the Exponential distribution",
     {"Real > 0.0", "", "", "", "", "", "", ""}, &QxExponential},
    // 10
    {"QxTriangle", 3, "BBBB!", "min,most,max", 1, "Returns a random draw from the Triangular distribution",
     {"Real < most", "Real, min < most < max", "Real > most", "", "", "", "", ""}, &QxTriangle},
    // 11
    {"QxWeibull", 2, "BBB!", "alpha,beta", 1, "Returns a random draw from the Weibull distribution",
     {"Scale parameter, real > 0.0", "Shape parameter, real > 0.0", "", "", "", "", "", ""}, &QxWeibull},
    // 12
    {"QxLognormal", 2, "BBB!", "mean,stdev", 1, "Returns a random draw from the Lognormal distribution",
     {"Mean, real", "Standard deviation, real > 0.0", "", "", "", "", "", ""}, &QxLognormal},
    // 13
    {"QxLognormal2", 2, "BBB!", "mu,sigma", 1, "Returns a random draw from the Lognormal distribution",
     {"Mu, real", "Sigma, real > 0.0", "", "", "", "", "", ""}, &QxLognormal2},
    // 14
    {"QxGamma", 2, "BBB!", "alpha,beta", 1, "Returns a random draw from the Gamma distribution",
     {"Real > 0.0", "Real > 0.0", "", "", "", "", "", ""}, &QxGamma},
    // 15
    {"QxBeta", 2, "BBB!", "alpha1,alpha2", 1, "Returns a random draw from the Beta distribution",
     {"Real > 0.0", "Real > 0.0", "", "", "", "", "", ""}, &QxBeta},
    // 16
    {"QxBeta4", 4, "BBBBB!", "alpha1,alpha2,min,max", 1, "Returns a random draw from the four parameter Beta distribution",
     {"Real > 0.0", "Real > 0.0", "Real < max", "Real > min", "", "", "", ""}, &QxBeta4},
    // 17
    {"QxRelativeRisk", 2, "BBB!", "RR,SE", 1, "Returns a random draw from the bias-corrected Lognormal distribution of relative risks",
     {"relative risk, real > 0.0", "standard error of the natural log of the relative risk, real > 0.0", "", "", "", "", "", ""}, &QxRelativeRisk},
    // 18
    {"QxBinomial", 2, "BJB!", "N,p", 1, "Returns a random draw from the Binomial distribution",
     {"population size, integer > 0", "prevalence, 0 < p < 1", "", "", "", "", "", ""}, &QxBinomial},
    // 19
    {"QxPoisson", 1, "BB!", "nu", 1, "Returns a random draw from the Poisson distribution",
     {"mean, real > 0", "", "", "", "", "", "", ""}, &QxPoisson},
    // 20
    {"QxGeometric", 1, "BB!", "p", 1, "Returns a random draw from the Geometric distribution",
     {"real, 0 < p < 1", "", "", "", "", "", "", ""}, &QxGeometric},
    // 21
    {"QxNegbinomial", 2, "BJB!", "s,p", 1, "Returns a random draw from the Negative Binomial distribution",
     {"integer > 0", "real, 0 < p < 1", "", "", "", "", "", ""}, &QxNegbinomial},
    // 22
    {"QxStudentst", 1, "BB!", "a", 1, "Returns a random draw from Student's t distribution",
     {"real > 0", "", "", "", "", "", "", ""}, &QxStudentst},
    // 23
    {"QxRayleigh", 1, "BB!", "sigma", 1, "Returns a random draw from the Rayleigh distribution",
     {"real > 0", "", "", "", "", "", "", ""}, &QxRayleigh},
    // 24
    {"QxChi2", 1, "BJ!", "k", 1, "Returns a random draw from the Chi Squared distribution",
     {"integer > 0", "", "", "", "", "", "", ""}, &QxChi2},
    // 25
    {"QxLogistic", 2, "BBB!", "mu,s", 1, "Returns a random draw from the Logistic distribution",
     {"mean, real", "real > 0", "", "", "", "", "", ""}, &QxLogistic},
    // 26
    {"QxLoglogistic", 2, "BBB!", "alpha,beta", 1, "Returns a random draw from the Loglogistic distribution",
     {"real > 0", "real > 0", "", "", "", "", "", ""}, &QxLoglogistic},
    // 27
    {"QxInverseGaussian", 2, "BBB!", "mu,lambda", 1, "Returns a random draw from the Inverse Gaussian distribution",
     {"mean, real > 0", "real > 0", "", "", "", "", "", ""}, &QxInverseGaussian},
    // 28
    {"QxPareto", 2, "BBB!", "a,b", 1, "Returns a random draw from the Pareto distribution",
     {"real > 0", "real > 0", "", "", "", "", "", ""}, &QxPareto},
    // 29
    {"QxHypergeometric", 3, "BJJJ!", "n,D,M", 1, "Returns a random draw from the Hypergeometric distribution",
     {"integer, 0 <= n <= M", "integer, 0 <= D <= M", "integer, M >=0", "", "", "", "", ""}, &QxHypergeometric},
    // 30
    {"QxErlang", 2, "BJB!", "m,beta", 1, "Returns a random draw from the Erlang distribution",
     {"integer > 0", "real > 0.0", "", "", "", "", "", ""}, &QxErlang},
    // 31
    {"QxPearson5", 2, "BBB!", "alpha,beta", 1, "Returns a random draw from the Pearson V distribution",
     {"real > 0.0", "real > 0.0", "", "", "", "", "", ""}, &QxPearson5},
    // 32
    {"QxPearson6", 3, "BBBB!", "alpha1,alpha2,beta", 1, "Returns a random draw from the Pearson VI distribution",
     {"real > 0.0", "real > 0.0", "real > 0.0", "", "", "", "", ""}, &QxPearson6},
    // 33
    {"QxPert", 3, "BBBB!", "a,m,b", 1, "Returns a random draw from the Pert distribution",
     {"lowest, real < b", "mode, real, a <= m <= b", "highest, real b > a", "", "", "", "", ""}, &QxPert},
    // 34
    {"QxPolya", 2, "BBB!", "alpha,beta", 1, "Returns a random draw from the Polya distribution",
     {"Real > 0.0", "Real > 0.0", "", "", "", "", "", ""}, &QxPolya},
    // 35
    {"QxDelaporte", 3, "BBBB!", "alpha,beta,gamma", 1, "Returns a random draw from the Delaporte distribution",
     {"Real > 0.0", "Real > 0.0", "Real > 0.0", "", "", "", "", ""}, &QxDelaporte},
    // 36
    {"QxFixed", 2, "BK%J!", "x,num", 1, "Returns the numth element of range x",
     {"Excel range", "integer >= 1", "", "", "", "", "", ""}, &QxFixed},
    // 37
    {"QxConditional", 2, "BAB!", "con,value", 1, "Returns value when con=True, else returns the value of the previous iteration",
     {"boolean", "real", "", "", "", "", "", ""}, &QxConditional},
    // 38
    {"QxTruncate", 3, "BBBB!", "min,max,func", 1, "Returns a value from func between min and max",
     {"real, < max", "real > min", "Quorix random function", "", "", "", "", ""}, &QxTruncate},
    // 39
    {"QxEmpirical", 4, "BQK%K%A!", "name,x,p,discrete", 1, "Returns a random draw from a user defined empirical discrete or continuous distribution",
     {"Unique name of more than 0 length", "x-values, Excel range", "probabilities, Excel range", "boolean, function is disrete when True, continuous when False", "", "", "", ""}, &QxEmpirical},
    // 40
    {"QxSurvival", 4, "BQK%K%B!", "name,x,p,ct", 1, "Returns a random draw from user defined survival distribution",
     {"Unique name of more than 0 length", "Excel range of ages (single years), integers", "Excel range of age-specific conditional mortality probabilities, reals", "real, age from which survival is drawn", "", "", "", ""}, &QxSurvival},
    // 41
    {"QxSurvival2", 5, "BQK%K%BB!", "name,x,p,ct,rnd", 1, "Returns a draw determined by rnd from user defined survival distribution",
     {"Unique name of more than 0 length", "Excel range of ages (single years), integers", "Excel range of age-specific conditional mortality probabilities, reals", "real, age from which survival is drawn", "real, 0 < rnd < 1", "", "", ""}, &QxSurvival2},
    // 42
    {"QxNonparamCom", 4, "BQJJB!", "name,rec,field,value", 1, "Component function of the Non-parametric bootstrap function, returns the field value of a randomly selected record",
     {"link to the corresponding QxNonparam function", "record number, integer > 0", "field number, integer > 0", "real", "", "", "", ""}, &QxNonparamCom},
    // 43
    {"QxNonparam", 3, "QQJJ!", "name,recnum,fieldnum", 1, "Master function of the Non-parametric bootstrap function, returns name",
     {"Unique name of more than 0 length", "number of records, integer > 1", "number of fields, integer > 0", "", "", "", "", ""}, &QxNonparam},
    // 44
    {"QxRandomiseCom", 4, "BQJJB!", "name,rec,field,value", 1, "Component function of the Randomisation function, returns a randomly selected element of the input values",
     {"link to the corresponding QxRandomise function", "record number, integer > 0", "field number, integer > 0", "", "", "", "", ""}, &QxRandomiseCom},
    // 45
    {"QxRandomise", 3, "QQJJ!", "name,recnum,fieldnum", 1, "Master function of the Randomisation function, returns name",
     {"Unique name of more than 0 length", "number of records, integer > 1", "number of fields, integer > 0", "", "", "", "", ""}, &QxRandomise},
    // 46
    {"QxMultinomial", 3, "QQJJ!", "name,catnum,N", 1, "Master function of the Multinomial distribution function, returns name",
     {"Unique name of more than 0 length", "number of categories, integer > 1", "total number, integer > 0", "", "", "", "", ""}, &QxMultinomial},
    // 47
    {"QxMultinomialCom", 3, "BQJJ!", "name,cat,cases", 1, "Component function of the Multinomial distribution, returns a random draw from the cat element",
     {"link to the corresponding QxMultinomial function", "category number, integer > 0", "number of cases in this category, integer > 0", "", "", "", "", ""}, &QxMultinomialCom},
    // 48
    {"QxDirichlet", 3, "QQJB!", "name,catnum,N", 1, "Master function of the Dirichlet distribution function, returns name",
     {"Unique name of more than 0 length", "number of categories, integer > 1", "total number, double > 0", "", "", "", "", ""}, &QxDirichlet},
    // 49
    {"QxDirichletCom", 3, "BQJB!", "name,cat,cases", 1, "Component function of the Dirichlet distribution, returns a random draw from the cat element",
     {"link to the corresponding QxDirichlet function", "category number, integer > 0", "number of cases in this category, double > 0", "", "", "", "", ""}, &QxDirichletCom},
    // 50
    {"QxCorrNormal", 4, "QQOJA!", "name,C,n,corm", 1, "Master function of the Correlated Normal distributions function, returns name",
     {"Unique name of more than 0 length", "Correlation or covariance matrix, Excel range of reals", "number of Normal distributions, integer > 1", "boolean, when True C is a correlation matrix, when False C is a covariance matrix", "", "", "", ""}, &QxCorrNormal},
    // 51
    {"QxCorrNormalCom", 4, "BQJBB!", "name,num,mu,sig", 1, "Component function of the Correlated Normal distributions, returns a random draw from the numth distribution",
     {"link to the corresponding QxCorrNormal function", "the number of this distribution, integer > 0", "mean of this distribution, real", "standard deviation of this distribution, real > 0.0", "", "", "", ""}, &QxCorrNormalCom},
    // 52
    {"QxRankCorr", 3, "QQOJ!", "name,C,n", 1, "Master function of the Rank Correlated distributions function, returns name",
     {"Unique name of more than 0 length", "Correlation matrix, Excel range of reals", "number of distributions, integer > 1", "", "", "", "", ""}, &QxRankCorr},
    // 53
    {"QxRankCorrCom", 3, "BQJB!", "name,num,func", 1, "Component function of the Rank Correlated distributions, returns a random draw from the numth distribution",
     {"link to the corresponding QxRankCorr function", "the number of this distribution, integer > 0", "an embedded Quorix random function", "", "", "", "", ""}, &QxRankCorrCom},
    // 54
    {"QxDirichletCorr", 3, "QQOJ!", "name,C,n", 1, "Master function of the Correlated Dirichlet distributions function, returns name",
     {"Unique name of more than 0 length", "Correlation matrix, Excel range of reals", "number of distributions, integer > 1", "", "", "", "", ""}, &QxDirichletCorr},
    // 55
    {"QxDirichletCorrIn", 3, "QQOJ", "name,C,n", 1, "Input function of the Correlated Dirichlet distributions function, returns name with appended number",
     {"Name of the corresponding Master function (create link)", "Parameters of the Dirichlet distribution, Excel range of reals", "number of this distribution, integer > 0", "", "", "", "", ""}, &QxDirichletCorrIn},
    // 56
    {"QxDirichletCorrOut", 2, "K%QJ!", "name,n", 1, "Output function of the Correlated Dirichlet distributions function, returns range (enter as an array formula)",
     {"Name of the corresponding Input function (create link)", "number of this distribution, integer > 0", "", "", "", "", "", ""}, &QxDirichletCorrOut},
    // 57
    {"QxMultinomialCorr", 3, "QQOJ!", "name,C,n", 1, "Master function of the Correlated Multinomial distributions function, returns name",
     {"Unique name of more than 0 length", "Correlation matrix, Excel range of reals", "number of distributions, integer > 1", "", "", "", "", ""}, &QxMultinomialCorr},
    // 58
    {"QxMultinomialCorrIn", 3, "QQOJ", "name,C,n", 1, "Input function of the Correlated Multinomial distributions function, returns name with appended number",
     {"Name of the corresponding Master function (create link)", "Parameters of the Multinomial distribution, Excel range of reals", "number of this distribution, integer > 0", "", "", "", "", ""}, &QxMultinomialCorrIn},
    // 59
    {"QxMultinomialCorrOut", 2, "K%QJ!", "name,n", 1, "Output function of the Correlated Multinomial distributions function, returns range (enter as an array formula)",
     {"Name of the corresponding Input function (create link)", "number of this distribution, integer > 0", "", "", "", "", "", ""}, &QxMultinomialCorrOut},
    // 60
    {"QxOneOffCostDisc", 4, "BBBBB", "by,cy,co,r", 1, "Returns the Present Value of a one-off cost incurred in the future",
     {"base year from which discounting is done, real <= cy", "year when the cost was incurred, real >= by", "the cost, real >= 0.0", "discount rate, real 0 <= r <= 1", "", "", "", ""}, &QxOneOffCostDisc},
    // 61
    {"QxAnnualCostDisc", 5, "BBBBBB", "by,sy,ly,co,r", 1, "Returns the Present Value of a stream of annual costs incurred in the future",
     {"base year from which discounting is done, real <= sy", "start year of the stream of annual costs, real >= by", "end year of the stream of annual costs, real >= sy", "the cost, real >= 0.0", "discount rate, real 0 <= r <= 1", "", "", ""}, &QxAnnualCostDisc},
    // 62
    {"QxLYDisc", 4, "BBBBB", "by,sy,ly,r", 1, "Returns the discounted value of a stream of future life years",
     {"base year from which discounting is done, real <= sy", "start year of the stream of life years, real >= by", "end year of the stream of life years, real >= sy", "discount rate, real 0 <= r <= 1", "", "", "", ""}, &QxLYDisc},
    // 63
    {"QxHALYDisc", 6, "BBBBBOO", "by,sy,ly,r,ag,ha", 1, "Returns the discounted value of a stream of future health adjusted life years",
     {"base year from which discounting is done, real <= sy", "start year of the stream of life years, real >= by", "end year of the stream of life years, real >= sy", "discount rate, real 0 <= r <= 1", "Excel range of ages (single years), integers", "Excel range of age-specific health weights, reals", "", ""}, &QxHALYDisc},
    // 64
    {"QxIteration", 0, "B!", "", 1, "Returns the number of the current iteration",
     none, &QxIteration},
    // 65
    {"QxSetItno", 1, "JJ!", "its", 1, "Sets the number of iterations from the spreadsheet",
     {"the number of iterations, integer > 0", "", "", "", "", "", "", ""}, &QxSetItno},
    // 66
    {"QxReadSetItno", 0, "J", "", 0, "",
     none, &QxReadSetItno},
    // 67
    {"QxRunno", 0, "B!", "", 1, "Returns the number of the current run",
     none, &QxRunno},
    // 68
    {"QxRunning", 0, "A!", "", 1, "Returns True if Quorix is running, False otherwise",
     none, &QxRunning},
    // 69
    {"QxOptiRun", 3, "JDJJ", "", 0, "",
     none, &QxOptiRun},
    // 70
    {"QxItMinimCreate", 3, "JDJJ", "", 0, "",
     none, &QxItMinimCreate},
    // 71
    {"QxStore", 2, "QQB!", "name,inp", 1, "Stores the value of inp, which can be retrieved next iteration using QxRetrieve(name)",
     none, &QxStore},
    // 72
    {"QxRetrieve", 1, "BQ!", "name", 1, "Retrieves the value stored by QxStore on the previous iteration (create link for name)",
     none, &QxRetrieve},
    // 73
    {"QxStoreArray", 2, "QQK%!", "Name,inarray", 1, "Stores the inarray, and returns its name",
     {"Unique name of more than 0 length", "Excel range which you want to store", "", "", "", "", "", ""}, &QxStoreArray},
    // 74
    {"QxRetrieveArray", 1, "K%Q!", "Name", 1, "Returns input values of the QxStoreArray function from the previous iteration a range (enter as array function)",
     {"Name of linked QxStoreArray function (create a link)", "", "", "", "", "", "", ""}, &QxRetrieveArray},
    // 75
    {"QxCondStoreArray", 4, "QQAK%J!", "Name,Condition,inarray,mode", 1, "Stores the inarray when Condition=True, and returns its name",
     {"Unique name of more than 0 length", "Boolean that determines when the array is stored", "Excel range which you want to store", "Mode: 0: replace previous array; 1: multiply with previous array; 2: add to previous array", "", "", "", ""}, &QxCondStoreArray},
    // 76
    {"QxCondRetrieveArray", 2, "K%QA!", "Name,Condition", 1, "Returns input values of the QxCondStoreArray in a range (enter as array function)",
     {"Name of linked QxRunStoreArray function (create a link)", "Boolean that determines when the array is retrieved", "", "", "", "", "", ""}, &QxCondRetrieveArray},
    // 77
    {"QxSortedArray", 2, "K%K%J", "Inarray,Mode", 1, "Returns sorted values of the Inarray in a range (enter as array function)",
     {"Excel range which you want to store", "Mode 1 ascending, else descending", "", "", "", "", "", ""}, &QxSortedArray},
    // 78
    {"QxItnum", 2, "AJJ", "itnum,runnum", 0, "",
     none, &QxItnum},
    // 79
    {"QxSwitch", 1, "AD", "", 0, "",
     none, &QxSwitch},
    // 80
    {"QxDetSens", 0, "A", "", 0, "",
     none, &QxDetSens},
    // 81
    {"QxFreemaps", 1, "AD", "", 0, "",
     none, &QxFreemaps},
    // 82
    {"QxWriteres", 1, "AD", "", 0, "",
     none, &QxWriteres},
    // 83
    {"QxResetdll", 1, "AD", "", 0, "",
     none, &QxResetdll},
    // 84
    {"QxGetinvars", 1, "AD", "", 0, "",
     none, &QxGetinvars},
    // 85
    {"QxReadconds", 1, "AD", "", 0, "",
     none, &QxReadconds},
    // 86
    {"QxCreatemaps", 1, "AD", "", 0, "",
     none, &QxCreatemaps},
    // 87
    {"QxMean", 1, "BB!", "inp", 1, "Returns at the end of a run the mean of the input values",
     {"Variable for which you want the mean value over the run, real", "", "", "", "", "", "", ""}, &QxMean},
    // 88
    {"QxMin", 1, "BB!", "inp", 1, "Returns at the end of a run the lowest of the input values",
     {"variable for which you want the lowest value over the run, real", "", "", "", "", "", "", ""}, &QxMin},
    // 89
    {"QxMax", 1, "BB!", "inp", 1, "Returns at the end of a run the highest of the input values",
     {"variable for which you want the highest value over the run, real", "", "", "", "", "", "", ""}, &QxMax},
    // 90
    {"QxStDev", 1, "BB!", "inp", 1, "Returns at the end of a run the standard deviation of the input values",
     {"variable for which you want the standard deviation over the run, real", "", "", "", "", "", "", ""}, &QxStDev},
    // 91
    {"QxTotal", 1, "BB!", "inp", 1, "Returns at the end of a run the sum of the input values",
     {"variable for which you want the sum over the run, real", "", "", "", "", "", "", ""}, &QxTotal},
    // 92
    {"QxCorrelation", 2, "BBB!", "X,Y", 1, "Returns at the end of a run the Pearson correlation between the two streams of input values",
     {"first variable you want the correlation of, real", "second variable you want the correlation of, real", "", "", "", "", "", ""}, &QxCorrelation},
    // 93
    {"QxPercentile", 2, "BBB!", "inp,perc", 1, "Returns at the end of a run the perc percentile of the input values",
     {"variable for which you want the percentile over the run, real", "percentile, real 0 <= perc <= 100", "", "", "", "", "", ""}, &QxPercentile},
    // 94
    {"QxData", 2, "BBJ!", "inp,iteration", 1, "Returns at the end of a run the input value at the iteration number",
     {"Variable for which you want the value, real", "The iteration for which you want the value, integer between 1 and number of iterations", "", "", "", "", "", ""}, &QxData},
    // 95
    {"QxDataArray", 2, "K%QB!", "Name,innum", 1, "Returns at the end of a run the input values in a range (enter as array function)",
     {"Unique name of more than 0 length", "Variable for which you want the values, real", "", "", "", "", "", ""}, &QxDataArray},
    // 96
    {"QxRunDataArray", 2, "K%QB!", "Name,innum", 1, "Returns at the end of multiple runs the input values in a range (enter as array function)",
     {"Unique name of more than 0 length", "Variable for which you want the values, real", "", "", "", "", "", ""}, &QxRunDataArray},
    // 97
    {"QxShowAddress", 0, "Q", "", 1, "Returns the cell address",
     none, &QxShowAddress},
    // 98
    {"QxVersion", 0, "Q", "", 1, "Returns the Quorix version",
     none, &QxVersion},
    // 99
    {"QxMinimize", 2, "K%QK%!", "Name,range", 1, "Returns a modified range (use an array formula)",
     {"Unique name of more than 0 length", "Excel range with input parameters ", "", "", "", "", "", ""}, &QxMinimize},
    // 100
    {"QxMinimizeResult", 2, "BQB!", "name,Mincell", 1, "Returns the value of the input parameter",
     {"Name of the corresponding QxMinimize function", "Excel cell with the outcome to be minimized", "", "", "", "", "", ""}, &QxMinimizeResult},
    // 101
    {"QxItnumBlock", 3, "AJJJ", "seed,firstit,run", 0, "",
     none, &QxItnumBlock},
}};

}  // namespace quorix::entry
