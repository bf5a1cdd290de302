#pragma once
// The workbook's statistic cells after a run as terminal text, JSON and
// CSV ("statistic-cells.csv": Cell,Label,Formula,Value).
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "controller/core/inputnames.h"
#include "controller/core/saveresults.h"
#include "controller/core/statisticcells.h"

namespace quorix::cli {

// A heading and a table of Cell, Label and Value; "" when there are none.
// `runs` > 1 says the values are the last run's.
std::string statisticCellsText(const std::vector<controller::StatisticCell>& cells, std::int32_t runs,
                               std::int32_t decimals);
nlohmann::json statisticCellsJson(const std::vector<controller::StatisticCell>& cells);
void saveStatisticCellsCsv(const std::string& path, const std::vector<controller::StatisticCell>& cells,
                           controller::Overwrite overwrite);

nlohmann::json inputNamesJson(const std::vector<controller::InputName>& inputs);

}  // namespace quorix::cli
