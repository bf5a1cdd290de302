#pragma once
// ln Γ(x), the one log-gamma of the add-in's draws and the controller's
// distribution models.
namespace quorix::shared {

// ln Γ(x) by the six-term Lanczos series (about 2e-10 relative), for x > 0.
// The add-in's Poisson and binomial draws accept or reject on these values:
// changing the arithmetic, even its order, changes the random streams.
double lngamma(double x);

}  // namespace quorix::shared
