#include <pugixml.hpp>

#include <cctype>
#include <cmath>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>

#include "sheethost/calc/coerce.h"
#include "sheethost/formula/lexer.h"
#include "sheethost/io/load.h"
#include "sheethost/io/stored_values.h"
#include "sheethost/model/limits.h"
#include "sheethost/io/zip_archive.h"

namespace quorix::sheet {

namespace {

// Element names without their namespace prefix ("x:row" -> "row").
const char* local(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}
bool is(const pugi::xml_node& n, const char* name) { return std::strcmp(local(n), name) == 0; }
pugi::xml_node child(const pugi::xml_node& n, const char* name) {
    for (auto c : n.children())
        if (is(c, name)) return c;
    return {};
}
pugi::xml_attribute attr(const pugi::xml_node& n, const char* name) {
    for (auto a : n.attributes()) {
        const char* an = a.name();
        const char* colon = std::strrchr(an, ':');
        if (std::strcmp(colon ? colon + 1 : an, name) == 0 && (colon == nullptr || std::strcmp(name, "id") == 0)) return a;
    }
    return {};
}

// "[1]Sheet1!A1" or "'[2]My sheet'!B2": a reference into another workbook,
// which the file stores by an index in brackets.
bool refersToOtherWorkbook(const std::string& f) {
    bool quoted = false;
    for (size_t i = 0; i + 2 < f.size(); ++i) {
        if (f[i] == '"') quoted = !quoted;
        if (quoted || f[i] != '[' || !std::isdigit(static_cast<unsigned char>(f[i + 1]))) continue;
        size_t j = i + 1;
        while (j < f.size() && std::isdigit(static_cast<unsigned char>(f[j]))) ++j;
        if (j < f.size() && f[j] == ']') return true;
    }
    return false;
}

class XlsxReader {
public:
    explicit XlsxReader(const std::string& path) : path_(path), zip_(path) {}

    Workbook run() {
        wb_.displayName = path_;
        std::string workbookPart = officeDocument();
        pugi::xml_document doc;
        parse(workbookPart, doc);
        auto rels = relationships(workbookPart);
        loadSharedStrings(workbookPart, rels);
        pugi::xml_node root = doc.first_child();
        std::vector<std::pair<std::string, std::string>> sheets;  // name, part
        for (auto s : child(root, "sheets").children()) {
            if (!is(s, "sheet")) continue;
            std::string name = s.attribute("name").as_string();
            std::string rid = attr(s, "id").as_string();
            auto it = rels.find(rid);
            if (it == rels.end()) throw LoadError(path_ + ": sheet '" + name + "' has no part");
            sheets.push_back({name, it->second});
        }
        if (sheets.empty()) throw LoadError(path_ + ": the workbook has no sheets");
        for (const auto& s : sheets) wb_.addSheet(s.first);
        for (size_t i = 0; i < sheets.size(); ++i) loadSheet(int32_t(i), sheets[i].second);
        unusable_.finish();
        if (auto cp = child(root, "calcPr")) {
            std::string it = cp.attribute("iterate").as_string();
            wb_.calc.iterate = it == "1" || it == "true";
            wb_.calc.iterateCount = std::max(1, std::min(cp.attribute("iterateCount").as_int(100), 32767));
            wb_.calc.iterateDelta = cp.attribute("iterateDelta").as_double(0.001);
        }
        for (auto n : child(root, "definedNames").children()) {
            if (!is(n, "definedName")) continue;
            std::string name = n.attribute("name").as_string();
            if (name.rfind("_xlnm.", 0) == 0 || name.rfind("_xlfn.", 0) == 0) continue;
            int32_t scope = n.attribute("localSheetId") ? n.attribute("localSheetId").as_int() : -1;
            if (scope >= wb_.sheetCount()) continue;
            wb_.defineName(name, n.child_value(), scope);
        }
        return std::move(wb_);
    }

private:
    [[noreturn]] void fail(const std::string& what) { throw LoadError(path_ + ": " + what); }

    std::string need(const std::string& part) {
        auto data = zip_.read(part);
        if (!data) fail("missing part " + part);
        return std::move(*data);
    }

    void parse(const std::string& part, pugi::xml_document& doc) {
        parse(part, need(part), doc);
    }

    void parse(const std::string& part, const std::string& data, pugi::xml_document& doc) {
        auto result = doc.load_buffer(data.data(), data.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
        if (!result) fail(part + ": XML error: " + result.description() + " at offset " + std::to_string(result.offset));
    }

    static std::string directoryOf(const std::string& part) {
        auto slash = part.rfind('/');
        return slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    }

    // Resolves a relationship target: absolute ("/xl/worksheets/sheet1.xml",
    // as some writers store it) or relative to the source part's folder.
    static std::string resolve(const std::string& base, std::string target) {
        if (!target.empty() && target[0] == '/') return target.substr(1);
        std::string dir = directoryOf(base);
        while (target.rfind("../", 0) == 0) {
            target = target.substr(3);
            if (!dir.empty()) dir.pop_back();
            dir = directoryOf(dir);
        }
        if (target.rfind("./", 0) == 0) target = target.substr(2);
        return dir + target;
    }

    std::map<std::string, std::string> relationships(const std::string& part, std::map<std::string, std::string>* types = nullptr) {
        std::string relsPart = directoryOf(part) + "_rels/" + part.substr(directoryOf(part).size()) + ".rels";
        std::map<std::string, std::string> out;
        auto data = zip_.read(relsPart);
        if (!data) return out;
        pugi::xml_document doc;
        if (!doc.load_buffer(data->data(), data->size())) fail(relsPart + ": XML error");
        for (auto r : doc.first_child().children()) {
            if (!is(r, "Relationship")) continue;
            if (std::string(r.attribute("TargetMode").as_string()) == "External") continue;
            std::string id = r.attribute("Id").as_string();
            out[id] = resolve(part, r.attribute("Target").as_string());
            if (types) (*types)[id] = r.attribute("Type").as_string();
        }
        return out;
    }

    std::string officeDocument() {
        std::map<std::string, std::string> types;
        auto rels = relationships("", &types);
        for (const auto& [id, type] : types)
            if (type.size() >= 15 && type.compare(type.size() - 15, 15, "/officeDocument") == 0) return rels[id];
        if (zip_.read("xl/workbook.xml")) return "xl/workbook.xml";
        fail("no workbook part (is this an xlsx file?)");
    }

    void loadSharedStrings(const std::string& workbookPart, const std::map<std::string, std::string>&) {
        std::map<std::string, std::string> types;
        auto rels = relationships(workbookPart, &types);
        std::string part;
        for (const auto& [id, type] : types)
            if (type.find("/sharedStrings") != std::string::npos) part = rels[id];
        if (part.empty()) return;
        pugi::xml_document doc;
        parse(part, doc);
        for (auto si : doc.first_child().children()) {
            if (!is(si, "si")) continue;
            strings_.push_back(richText(si));
        }
    }

    // Text of <si>/<is>: a plain <t> or the runs <r><t>, phonetic hints left out.
    static std::string richText(const pugi::xml_node& n) {
        std::string s;
        for (auto c : n.children()) {
            if (is(c, "t")) s += c.child_value();
            else if (is(c, "r")) {
                auto t = child(c, "t");
                if (t) s += t.child_value();
            }
        }
        return decodeOoxmlEscapes(s);
    }

    // The value stored in <c>. No <v>, or an empty one outside a text cell,
    // is no stored value: a formula saved without its result. A value that
    // cannot be read is reported and read as none.
    Value cellValue(const pugi::xml_node& c, const std::string& sheetName, int32_t row, int32_t col) {
        std::string t = c.attribute("t").as_string();
        auto v = child(c, "v");
        if (t == "inlineStr") {
            auto isNode = child(c, "is");
            return Value::text(isNode ? richText(isNode) : decodeOoxmlEscapes(v.child_value()));
        }
        if (!v) return Value();
        std::string_view text = v.child_value();
        if (t == "str") return Value::text(decodeOoxmlEscapes(text));
        if (text.empty()) return Value();
        auto unusable = [&](const std::string& why) {
            unusable_.report(sheetName, row, col, "stored value '" + clipped(text) + "' " + why);
            return Value();
        };
        if (t == "s") {
            auto idx = parseStoredNumber(text);
            if (!idx || *idx < 0 || *idx != std::floor(*idx) || *idx >= double(strings_.size()))
                return unusable("is no shared string (the file has " + std::to_string(strings_.size()) + ")");
            return Value::text(strings_[size_t(*idx)]);
        }
        if (t == "b") {
            if (text == "1" || equalsIgnoreCase(text, "true")) return Value::boolean(true);
            if (text == "0" || equalsIgnoreCase(text, "false")) return Value::boolean(false);
            return unusable("is not a boolean");
        }
        if (t == "e") {
            ErrorCode e = parseError(text);
            // The newer error kinds (#SPILL!, #CALC!, ...) have no kind of their own here.
            if (e == ErrorCode::None && text[0] != '#') return unusable("is not an error value");
            return Value::error(e == ErrorCode::None ? ErrorCode::Value : e);
        }
        if (t == "d") {
            if (auto d = parseIsoDateTime(text)) return Value::number(*d);
            return unusable("is not an ISO 8601 date");
        }
        if (!t.empty() && t != "n") return unusable("has the unknown type '" + clipped(t) + "'");
        if (auto d = parseStoredNumber(text)) return Value::number(*d);
        return unusable("is not a number");
    }

    // A stored text for a message: at most 40 bytes, not cutting a UTF-8 sequence.
    static std::string clipped(std::string_view s) {
        if (s.size() <= 40) return std::string(s);
        size_t n = 40;
        while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
        return std::string(s.substr(0, n)) + "...";
    }

    void loadTables(int32_t sheet, const std::string& part) {
        std::map<std::string, std::string> types;
        auto rels = relationships(part, &types);
        for (const auto& [id, type] : types) {
            if (type.size() < 6 || type.compare(type.size() - 6, 6, "/table") != 0) continue;
            pugi::xml_document doc;
            parse(rels[id], doc);
            auto t = doc.first_child();
            TableDef def;
            def.name = t.attribute("displayName") ? t.attribute("displayName").as_string() : t.attribute("name").as_string();
            def.sheet = sheet;
            auto range = parseRangeText(t.attribute("ref").as_string());
            if (!range || def.name.empty()) fail(rels[id] + ": table without a name or range");
            def.r1 = range->r1; def.c1 = range->c1; def.r2 = range->r2; def.c2 = range->c2;
            def.headerRows = t.attribute("headerRowCount").as_int(1);
            def.totalsRows = t.attribute("totalsRowCount").as_int(0);
            for (auto c : child(t, "tableColumns").children())
                if (is(c, "tableColumn")) def.columns.push_back(c.attribute("name").as_string());
            if (def.headerRows < 0 || def.totalsRows < 0 || def.r1 + def.headerRows + def.totalsRows > def.r2 + 1 ||
                int32_t(def.columns.size()) != def.c2 - def.c1 + 1)
                fail(rels[id] + ": table '" + def.name + "' does not fit its range");
            wb_.addTable(std::move(def));
        }
    }

    // The local name of the tag that starts at data[lt] ('<'), "row" for
    // "<x:row ...>", with whether it closes; empty for a comment, a
    // declaration or anything that is no element's tag.
    static std::string_view tagName(std::string_view data, std::size_t lt, bool& closing) {
        const auto isName = [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_' || c == '-' || c == '.';
        };
        std::size_t i = lt + 1;
        closing = i < data.size() && data[i] == '/';
        if (closing) ++i;
        std::size_t start = i;
        while (i < data.size() && isName(data[i])) ++i;
        if (i < data.size() && data[i] == ':') {
            start = ++i;
            while (i < data.size() && isName(data[i])) ++i;
        }
        if (i >= data.size() || i == start) return {};
        const char next = data[i];
        if (next != '>' && next != '/' && std::isspace(static_cast<unsigned char>(next)) == 0) return {};
        return data.substr(start, i - start);
    }

    // The cells and formulas a sheet's XML holds, counted in its bytes before
    // any of it is parsed: a parsed cell costs a few hundred bytes, so a small
    // file of millions of bare cells must be refused first.
    void countCells(std::string_view data) {
        for (std::size_t lt = data.find('<'); lt != std::string_view::npos; lt = data.find('<', lt + 1)) {
            bool closing = false;
            const std::string_view name = tagName(data, lt, closing);
            if (closing) continue;
            if (name == "c" && ++storedCells_ > hostLimits().workbookCells)
                overLimit("the workbook's cells", storedCells_, hostLimits().workbookCells, "cells", "--max-cells");
            if (name == "f" && ++storedFormulas_ > hostLimits().formulas)
                overLimit("the workbook's formulas", storedFormulas_, hostLimits().formulas, "formulas", "--max-formulas");
        }
    }

    // Where a sheet's rows lie: the content of its sheetData element.
    struct Span {
        std::size_t begin = std::string_view::npos, end = std::string_view::npos;
    };
    Span sheetDataContent(const std::string& part, std::string_view data) {
        bool closing = false;
        for (std::size_t lt = data.find('<'); lt != std::string_view::npos; lt = data.find('<', lt + 1)) {
            if (tagName(data, lt, closing) != "sheetData" || closing) continue;
            const std::size_t gt = data.find('>', lt);
            if (gt == std::string_view::npos) break;  // the whole document's parse reports it
            if (data[gt - 1] == '/') return {gt + 1, gt + 1};
            for (std::size_t end = data.find('<', gt); end != std::string_view::npos; end = data.find('<', end + 1))
                if (tagName(data, end, closing) == "sheetData" && closing) return {gt + 1, end};
            fail(part + ": XML error: sheetData is not closed");
        }
        return {};
    }

    // Calls `row` with the text of each row element of the span, in order.
    template <class RowText>
    void forEachRow(const std::string& part, std::string_view data, Span span, RowText row) {
        bool closing = false;
        for (std::size_t lt = data.find('<', span.begin); lt != std::string_view::npos && lt < span.end;) {
            if (tagName(data, lt, closing) != "row" || closing) {
                lt = data.find('<', lt + 1);
                continue;
            }
            const std::size_t gt = data.find('>', lt);
            if (gt == std::string_view::npos || gt >= span.end) fail(part + ": XML error: a row is not closed");
            std::size_t after = gt + 1;
            if (data[gt - 1] != '/') {
                std::size_t end = data.find('<', gt);
                while (end != std::string_view::npos && end < span.end && !(tagName(data, end, closing) == "row" && closing))
                    end = data.find('<', end + 1);
                if (end == std::string_view::npos || end >= span.end) fail(part + ": XML error: a row is not closed");
                after = data.find('>', end) + 1;
            }
            row(data.substr(lt, after - lt), lt);
            lt = data.find('<', after);
        }
    }

    // A sheet is read a row at a time: the rows' document never exists whole,
    // so memory follows the workbook, not the size of its XML.
    void loadSheet(int32_t sheet, const std::string& part) {
        loadTables(sheet, part);
        const std::string data = need(part);
        const std::int64_t cellsBefore = storedCells_, formulasBefore = storedFormulas_;
        countCells(data);
        wb_.reserve(storedCells_ - cellsBefore, storedFormulas_ - formulasBefore);
        const Span span = sheetDataContent(part, data);
        {
            // Everything but the rows, parsed whole, so that a broken document is still refused.
            pugi::xml_document skeleton;
            if (span.begin == std::string_view::npos) {
                parse(part, data, skeleton);
                return;
            }
            parse(part, data.substr(0, span.begin) + data.substr(span.end), skeleton);
        }
        struct Master { std::string text; int32_t row, col; };
        std::unordered_map<long, Master> shared;
        int32_t rowIndex = -1;
        const std::string& sheetName = wb_.sheet(sheet).name;
        forEachRow(part, data, span, [&](std::string_view rowText, std::size_t at) {
            pugi::xml_document doc;
            const auto result =
                doc.load_buffer(rowText.data(), rowText.size(), pugi::parse_default | pugi::parse_ws_pcdata_single);
            if (!result)
                fail(part + ": XML error: " + result.description() + " at offset " + std::to_string(at + std::size_t(result.offset)));
            const pugi::xml_node row = doc.first_child();
            if (!is(row, "row")) return;
            rowIndex = row.attribute("r") ? row.attribute("r").as_int() - 1 : rowIndex + 1;
            if (rowIndex < 0 || rowIndex >= kMaxRows) fail(part + ": row number out of range");
            int32_t colIndex = -1;
            for (auto c : row.children()) {
                if (!is(c, "c")) continue;
                int32_t r = rowIndex;
                if (auto ra = c.attribute("r")) {
                    auto pos = parseCellName(ra.as_string());
                    if (!pos) fail(part + ": bad cell reference '" + std::string(ra.as_string()) + "'");
                    r = pos->first;
                    colIndex = pos->second;
                } else {
                    ++colIndex;
                }
                if (colIndex >= kMaxCols) fail(part + ": column out of range");
                CellAddress addr{sheet, r, colIndex};
                std::string where = sheetName + "!" + cellName(r, colIndex);
                Value v = cellValue(c, sheetName, r, colIndex);
                auto f = child(c, "f");
                int32_t existing = wb_.cellId(addr);
                if (!f && existing >= 0 && wb_.formulaOf(existing) >= 0) {
                    wb_.mutableValue(existing) = std::move(v);  // cached value of an array formula member
                    continue;
                }
                if (!f) {
                    if (!v.isEmpty()) wb_.setValue(addr, std::move(v));
                    continue;
                }
                std::string ftype = f.attribute("t").as_string();
                std::string text = f.child_value();
                if (refersToOtherWorkbook(text)) {
                    // Links to other files cannot be recalculated here: the stored result stays.
                    wb_.warn(where + ": formula refers to another workbook; stored value kept");
                    wb_.setValue(addr, std::move(v));
                    continue;
                }
                wb_.setValue(addr, std::move(v));
                if (ftype == "shared") {
                    long si = f.attribute("si").as_int(-1);
                    if (!text.empty()) {
                        shared[si] = {text, r, colIndex};
                    } else {
                        auto it = shared.find(si);
                        if (it == shared.end()) {
                            wb_.warn(where + ": shared formula " + std::to_string(si) + " has no master cell; value kept");
                            continue;
                        }
                        try {
                            text = shiftFormula(it->second.text, r - it->second.row, colIndex - it->second.col);
                        } catch (const FormulaSyntaxError& e) {
                            text = it->second.text;  // reported when compiled
                        }
                    }
                    wb_.setFormula(addr, text);
                } else if (ftype == "array") {
                    std::string ref = f.attribute("ref").as_string();
                    auto range = ref.empty() ? std::optional<RangeText>(RangeText{"", r, colIndex, r, colIndex}) : parseRangeText(ref);
                    if (!range) fail(part + ": bad array formula range '" + ref + "'");
                    wb_.setArrayFormula({sheet, range->r1, range->c1}, range->r2 - range->r1 + 1, range->c2 - range->c1 + 1, text);
                } else if (ftype == "dataTable") {
                    wb_.warn(where + ": data tables are not recalculated; stored value kept");
                } else if (!text.empty()) {
                    wb_.setFormula(addr, text);
                }
            }
        });
    }

    std::string path_;
    ZipArchive zip_;
    Workbook wb_;
    UnusableValues unusable_{wb_};
    std::vector<std::string> strings_;
    std::int64_t storedCells_ = 0, storedFormulas_ = 0;
};

}  // namespace

Workbook readXlsx(const std::string& path) { return XlsxReader(path).run(); }

}  // namespace quorix::sheet
