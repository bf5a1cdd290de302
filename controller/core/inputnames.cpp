#include "controller/core/inputnames.h"

#include <map>
#include <set>

#include "controller/core/celllabels.h"
#include "controller/core/cellref.h"

namespace quorix::controller {

std::string labelledName(const std::string& addinName, const std::string& label) {
    return label.empty() ? addinName : addinName + " (" + label + ")";
}

void makeNamesUnique(std::vector<std::string>& names) {
    std::set<std::string> taken(names.begin(), names.end());
    std::map<std::string, int> seen;
    for (auto& name : names) {
        int& count = seen[name];
        if (++count == 1) continue;
        std::string unique;
        do {
            unique = name + " #" + std::to_string(count++);
        } while (taken.contains(unique));
        --count;
        taken.insert(unique);
        name = std::move(unique);
    }
}

std::vector<InputName> readableInputNames(ExcelAutomation& excel, const std::vector<std::string>& addinNames,
                                          std::string& labelError) {
    labelError.clear();
    std::vector<InputName> inputs;
    std::map<std::string, std::string> labels;  // by site: a cell may hold several inputs
    for (const auto& addinName : addinNames) {
        InputName input;
        // The distribution's title never holds a comma; a sheet name may.
        const auto comma = addinName.rfind(", ");
        input.site = comma == std::string::npos ? addinName : addinName.substr(0, comma);
        if (comma != std::string::npos) input.distribution = addinName.substr(comma + 2);
        const auto cell = parseSiteAddress(input.site);
        if (cell && labelError.empty()) {
            auto found = labels.find(input.site);
            if (found == labels.end()) {
                try {
                    found = labels.emplace(input.site, readLabelledCells(excel, *cell).front().label).first;
                } catch (const EAutomationError& e) {
                    labelError = e.what();  // one reason is enough; the rest go without labels
                }
            }
            if (found != labels.end()) input.label = found->second;
        }
        inputs.push_back(std::move(input));
    }
    // Some labels and not others would name the same kind of cell two ways.
    if (!labelError.empty())
        for (auto& input : inputs) input.label.clear();
    std::vector<std::string> names;
    for (std::size_t i = 0; i < inputs.size(); ++i) names.push_back(labelledName(addinNames[i], inputs[i].label));
    makeNamesUnique(names);
    for (std::size_t i = 0; i < inputs.size(); ++i) inputs[i].name = std::move(names[i]);
    return inputs;
}

}  // namespace quorix::controller
