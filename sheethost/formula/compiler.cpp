#include "sheethost/formula/compiler.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "sheethost/formula/parser.h"
#include "sheethost/functions/registry.h"
#include "sheethost/model/areas.h"

namespace quorix::sheet {

namespace {

enum class Ctx { Value, Arg };

// A chain of defined names (a name whose formula is another name, ...) may
// be this deep; real workbooks stay within a handful.
constexpr std::size_t kMaxNameDepth = 200;
// One formula's names may expand this often in all, so that names written
// as twice the next name cannot make a formula of 2^200 parts.
constexpr std::size_t kMaxNameExpansions = 100'000;

class Compiler {
    struct Local {
        std::string name;  // upper case
        int32_t slot;
        int32_t lambda = -1;  // bound to a lambda of the code, not to a slot
    };

public:
    Compiler(CompileEnv& env, Code& code) : env_(env), code_(code) {}

    void compile(const Ast& ast, int32_t node, Ctx ctx) {
        const Node& n = ast.nodes[size_t(node)];
        switch (n.kind) {
        case NodeKind::Number: emitNum(n.number); break;
        case NodeKind::Text: emitConst(Value::text(n.text)); break;
        case NodeKind::Bool: emitConst(Value::boolean(n.number != 0)); break;
        case NodeKind::Error: emitConst(Value::error(n.error)); break;
        case NodeKind::Missing: emitConst(Value::missing()); break;
        case NodeKind::Array: emitConst(Value::array(n.array)); break;
        case NodeKind::Ref: compileRef(n.ref, ctx); break;
        case NodeKind::Name: compileName(n, ctx); break;
        case NodeKind::StructRef: compileTableRef(n, ctx); break;
        case NodeKind::Unary:
            compile(ast, n.children[0], Ctx::Value);
            emit({n.text == "-" ? Op::Neg : Op::Plus}, 0);
            break;
        case NodeKind::Percent: compileValueChain(ast, n); break;
        case NodeKind::Binary: compileBinary(ast, n, ctx); break;
        case NodeKind::Call: compileCall(ast, n, ctx); break;
        }
    }

    // The formula may produce a multi-area reference: calls of built-ins
    // that cannot take one must then check their arguments.
    bool mayMakeAreas() const { return hasAreas_; }

private:
    void emit(Instr i, int delta) {
        code_.instrs.push_back(i);
        depth_ += delta;
        code_.maxStack = std::max(code_.maxStack, depth_);
    }
    void emitNum(double d) {
        Instr i{Op::Num};
        i.num = d;
        emit(i, 1);
    }
    void emitConst(Value v) {
        Instr i{Op::Const};
        i.a = int32_t(code_.consts.size());
        code_.consts.push_back(std::move(v));
        emit(i, 1);
    }
    void emitMode(int32_t on) {
        if (inLambda_) return;  // a lambda body runs in array mode throughout
        Instr i{Op::ArrayMode};
        i.a = on;
        emit(i, 0);
    }
    int32_t here() const { return int32_t(code_.instrs.size()); }

    void compileRef(const RefToken& r, Ctx ctx) {
        std::vector<RangeRef> areas;
        if (!refAreas(r, areas, true)) {
            emitConst(Value::error(ErrorCode::Ref));
            return;
        }
        emitAreas(areas, ctx);
    }

    // The areas a reference token names: one, or one per sheet of a 3-D
    // reference (a span written last sheet first is taken in workbook order).
    bool refAreas(const RefToken& r, std::vector<RangeRef>& out, bool report) {
        int32_t first = env_.sheet, last = env_.sheet;
        if (r.hasSheet) first = last = env_.workbook.findSheet(r.sheet);
        if (r.threeD) last = env_.workbook.findSheet(r.lastSheet);
        if (first < 0 || last < 0) {
            if (report) note("unknown sheet '" + (first < 0 ? r.sheet : r.lastSheet) + "'");
            return false;
        }
        if (first > last) std::swap(first, last);
        for (int32_t s = first; s <= last; ++s)
            out.push_back({s, std::min(r.r1, r.r2), std::min(r.c1, r.c2), std::max(r.r1, r.r2), std::max(r.c1, r.c2)});
        return true;
    }

    void emitAreas(const std::vector<RangeRef>& areas, Ctx ctx) {
        if (areas.size() == 1) {
            emitRange(areas[0], ctx);
            return;
        }
        for (const RangeRef& rr : areas) notePrecedent(rr);
        emitConst(referenceTo(areas));
        hasAreas_ = true;
    }

    void notePrecedent(const RangeRef& rr) {
        if (rr.single()) code_.precedentCells.push_back(env_.workbook.ensureCell({rr.sheet, rr.r1, rr.c1}));
        else code_.precedentRanges.push_back(rr);
    }

    void emitRange(const RangeRef& rr, Ctx ctx) {
        if (rr.single() && ctx == Ctx::Value) {
            Instr i{Op::Load};
            i.a = env_.workbook.ensureCell({rr.sheet, rr.r1, rr.c1});
            code_.precedentCells.push_back(i.a);
            emit(i, 1);
            return;
        }
        Instr i{Op::Ref};
        i.a = int32_t(code_.refs.size());
        code_.refs.push_back(rr);
        notePrecedent(rr);
        emit(i, 1);
    }

    // The areas of a reference expression fixed at compile time: references,
    // names of references, and their range, intersection and union. False for
    // whatever only evaluation can tell (OFFSET, IF ...); `error` is set when
    // the operators fail (#NULL!, #VALUE!).
    bool staticAreas(const Ast& ast, const Node& n, std::vector<RangeRef>& out, ErrorCode& error) {
        switch (n.kind) {
        case NodeKind::Ref: return refAreas(n.ref, out, false);
        case NodeKind::Name: {
            if (findLocal(n) >= 0) return false;
            const DefinedName* dn = findName(n);
            if (!dn || !nameRefusal(dn).empty()) return false;
            Ast inner;
            try {
                inner = parseFormula(dn->formula, true);
            } catch (const FormulaSyntaxError&) {
                return false;
            }
            NameExpansion expanding(*this, dn);
            return staticAreas(inner, inner.nodes[size_t(inner.root)], out, error);
        }
        case NodeKind::Binary: {
            if (!isAreaOp(n)) return false;
            return foldAreaChain(ast, areaSpine(ast, n), [&](size_t k, std::vector<RangeRef>& areas, ErrorCode e) {
                if (k > 0) return;
                out.insert(out.end(), areas.begin(), areas.end());
                error = e;
            }) == 0;
        }
        default: return false;
        }
    }

    // Resolves a table reference to an area at compile time.
    void compileTableRef(const Node& n, Ctx ctx) {
        const TableDef* t = env_.workbook.findTable(n.text, {env_.sheet, env_.row, env_.col});
        if (!t) {
            note(n.text.empty() ? "table reference outside a table" : "unknown table '" + n.text + "'");
            emitConst(Value::error(ErrorCode::Ref));
            return;
        }
        // Items: "[#Headers],[col1]:[col3]" or a single "col" / "#All" / "@col".
        std::vector<std::string> items;
        std::string spec = n.spec;
        if (spec.find('[') == std::string::npos) {
            items.push_back(spec);
        } else {
            std::string cur;
            int depth = 0;
            for (size_t i = 0; i < spec.size(); ++i) {
                char c = spec[i];
                if (c == '\'' && i + 1 < spec.size()) { cur += spec[++i]; continue; }
                if (c == '[') { if (depth++ == 0) continue; }
                if (c == ']') { if (--depth == 0) { items.push_back(cur); cur.clear(); continue; } }
                if (depth == 0) {
                    if (c == ':') items.push_back(":");
                    continue;
                }
                cur += c;
            }
        }
        int32_t dataTop = t->r1 + t->headerRows, dataBottom = t->r2 - t->totalsRows;
        int32_t rTop = -1, rBottom = -1;
        auto addRows = [&](int32_t a, int32_t b) {
            if (a > b) return;
            rTop = rTop < 0 ? a : std::min(rTop, a);
            rBottom = std::max(rBottom, b);
        };
        std::vector<int32_t> cols;
        bool thisRow = false, anyRows = false, bad = false;
        for (size_t i = 0; i < items.size(); ++i) {
            std::string item = items[i];
            while (!item.empty() && item.front() == ' ') item.erase(0, 1);
            while (!item.empty() && item.back() == ' ') item.pop_back();
            if (item == ":") continue;
            if (!item.empty() && item[0] == '@') { thisRow = true; anyRows = true; item.erase(0, 1); }
            std::string up = upperAscii(item);
            if (up == "#ALL") { addRows(t->r1, t->r2); anyRows = true; }
            else if (up == "#DATA") { addRows(dataTop, dataBottom); anyRows = true; }
            else if (up == "#HEADERS") { if (t->headerRows == 0) bad = true; addRows(t->r1, dataTop - 1); anyRows = true; }
            else if (up == "#TOTALS") { if (t->totalsRows == 0) bad = true; addRows(dataBottom + 1, t->r2); anyRows = true; }
            else if (up == "#THIS ROW") { thisRow = true; anyRows = true; }
            else if (!item.empty()) {
                int32_t found = -1;
                for (size_t k = 0; k < t->columns.size(); ++k)
                    if (upperAscii(t->columns[k]) == up) found = int32_t(k);
                if (found < 0) { bad = true; continue; }
                cols.push_back(found);
            }
        }
        if (thisRow) {
            if (env_.row < dataTop || env_.row > dataBottom || env_.sheet != t->sheet) bad = true;
            addRows(env_.row, env_.row);
        }
        if (!anyRows) addRows(dataTop, dataBottom);
        if (bad || rTop < 0) {
            note("table reference '" + n.text + "[" + n.spec + "]' does not resolve");
            emitConst(Value::error(ErrorCode::Ref));
            return;
        }
        int32_t c1 = t->c1, c2 = t->c2;
        if (!cols.empty()) {
            c1 = t->c1 + *std::min_element(cols.begin(), cols.end());
            c2 = t->c1 + *std::max_element(cols.begin(), cols.end());
        }
        RefToken r;
        r.kind = RefToken::Kind::Area;
        r.hasSheet = true;
        r.sheet = env_.workbook.sheet(t->sheet).name;
        r.r1 = rTop; r.r2 = rBottom; r.c1 = c1; r.c2 = c2;
        compileRef(r, ctx);
    }

    const DefinedName* findName(const Node& n) const {
        int32_t scope = env_.sheet;
        if (n.ref.hasSheet) scope = env_.workbook.findSheet(n.ref.sheet);
        return env_.workbook.findName(n.text, scope);
    }

    // The LET name or lambda parameter in scope (innermost first); null when
    // none. Names inside a defined name's formula do not see the formula's own.
    const Local* findLocalEntry(std::string_view name, bool qualified) const {
        if (qualified) return nullptr;
        std::string up = upperAscii(name);
        for (size_t i = locals_.size(); i-- > localBase_;)
            if (locals_[i].name == up) return &locals_[i];
        return nullptr;
    }
    int32_t findLocal(const Node& n) const {
        const Local* l = findLocalEntry(n.text, n.ref.hasSheet);
        return l ? l->slot : -1;
    }

    void compileName(const Node& n, Ctx ctx) {
        if (const Local* l = findLocalEntry(n.text, n.ref.hasSheet); l && l->lambda >= 0) {
            // A lambda is no cell value.
            emitConst(Value::error(ErrorCode::Value));
            return;
        }
        if (int32_t slot = findLocal(n); slot >= 0) {
            Instr i{Op::LoadLocal};
            i.a = slot;
            emit(i, 1);
            return;
        }
        const DefinedName* dn = findName(n);
        const std::string refusal = dn ? nameRefusal(dn) : "unknown name '" + n.text + "'";
        if (!refusal.empty()) {
            note(refusal);
            emitConst(Value::error(ErrorCode::Name));
            return;
        }
        Ast inner;
        try {
            inner = parseFormula(dn->formula, true);
        } catch (const FormulaSyntaxError& e) {
            note("defined name '" + n.text + "' does not parse: " + e.what());
            emitConst(Value::error(ErrorCode::Name));
            return;
        }
        NameExpansion expanding(*this, dn);
        size_t savedBase = localBase_;
        localBase_ = locals_.size();
        compile(inner, inner.root, ctx);
        localBase_ = savedBase;
    }

    static bool isAreaOp(const Node& n) {
        return n.kind == NodeKind::Binary && (n.text == ":" || n.text == " " || n.text == ",");
    }
    static bool isValueChainLink(const Node& n) {
        return n.kind == NodeKind::Percent || (n.kind == NodeKind::Binary && !isAreaOp(n));
    }

    // Operator chains such as 1+1+...+1 parse left-deep and may be tens of
    // thousands of links long: their left spine is walked in a loop, so that
    // the recursion grows with the nesting of parentheses and calls only.
    void compileBinary(const Ast& ast, const Node& n, Ctx ctx) {
        if (isAreaOp(n)) compileAreaChain(ast, n, ctx);
        else compileValueChain(ast, n);
    }

    void compileValueChain(const Ast& ast, const Node& top) {
        std::vector<const Node*> spine{&top};
        for (const Node* l = &ast.nodes[size_t(top.children[0])]; isValueChainLink(*l); l = &ast.nodes[size_t(l->children[0])])
            spine.push_back(l);
        compile(ast, spine.back()->children[0], Ctx::Value);
        static const struct { const char* text; Op op; } kOps[] = {
            {"+", Op::Add}, {"-", Op::Sub}, {"*", Op::Mul}, {"/", Op::Div}, {"^", Op::Pow}, {"&", Op::Concat},
            {"=", Op::Eq}, {"<>", Op::Ne}, {"<", Op::Lt}, {"<=", Op::Le}, {">", Op::Gt}, {">=", Op::Ge}};
        for (size_t k = spine.size(); k-- > 0;) {
            const Node& link = *spine[k];
            if (link.kind == NodeKind::Percent) {
                emit({Op::Percent}, 0);
                continue;
            }
            compile(ast, link.children[1], Ctx::Value);
            for (const auto& o : kOps)
                if (link.text == o.text) {
                    emit({o.op}, -1);
                    break;
                }
        }
    }

    // A chain of range, intersection and union operators: the longest part
    // from its left end whose areas are fixed at compile time (ending in an
    // intersection or a union) is emitted as those areas; the links above it
    // are evaluated.
    static std::vector<const Node*> areaSpine(const Ast& ast, const Node& top) {
        std::vector<const Node*> spine{&top};
        for (const Node* l = &ast.nodes[size_t(top.children[0])]; isAreaOp(*l); l = &ast.nodes[size_t(l->children[0])])
            spine.push_back(l);
        return spine;
    }

    // Folds the areas of an area chain from its left end, calling
    // done(k, areas, error) after link spine[k] (k counts down to 0, the top);
    // stops at the first operand that only evaluation can tell. Returns the
    // number of links left unfolded (0 when the whole chain is fixed).
    template <class Done>
    size_t foldAreaChain(const Ast& ast, const std::vector<const Node*>& spine, Done done) {
        std::vector<RangeRef> areas;
        ErrorCode error = ErrorCode::None;
        if (!staticAreas(ast, ast.nodes[size_t(spine.back()->children[0])], areas, error)) return spine.size();
        for (size_t k = spine.size(); k-- > 0;) {
            const Node& link = *spine[k];
            std::vector<RangeRef> right, joined;
            ErrorCode er = ErrorCode::None;
            if (!staticAreas(ast, ast.nodes[size_t(link.children[1])], right, er)) return k + 1;
            if (error == ErrorCode::None) error = er;
            if (error == ErrorCode::None) {
                error = link.text == "," ? uniteAreas(areas, right, joined)
                        : link.text == " " ? intersectAreas(areas, right, joined)
                                           : spanAreas(areas, right, joined);
                areas = std::move(joined);
            }
            done(k, areas, error);
        }
        return 0;
    }

    // A chain of range, intersection and union operators: the longest part
    // from its left end whose areas are fixed at compile time (ending in an
    // intersection or a union) is emitted as those areas; the links above it
    // are evaluated.
    void compileAreaChain(const Ast& ast, const Node& top, Ctx ctx) {
        std::vector<const Node*> spine = areaSpine(ast, top);
        std::vector<RangeRef> best;
        ErrorCode bestError = ErrorCode::None;
        size_t staticTop = spine.size();  // spine index of the static part's top link; size() = none
        foldAreaChain(ast, spine, [&](size_t k, std::vector<RangeRef>& areas, ErrorCode e) {
            if (spine[k]->text == ":") return;  // a range alone is evaluated, as it always was
            staticTop = k;
            best = areas;
            bestError = e;
        });
        if (staticTop < spine.size()) {
            if (bestError != ErrorCode::None) emitConst(Value::error(bestError));
            else emitAreas(best, staticTop == 0 ? ctx : Ctx::Arg);
            if (staticTop == 0) return;
        } else {
            compile(ast, spine.back()->children[0], Ctx::Arg);
        }
        for (size_t k = staticTop; k-- > 0;) {
            const Node& link = *spine[k];
            compile(ast, link.children[1], Ctx::Arg);
            if (link.text == ":") {
                emit({Op::Range}, -1);
            } else {
                emit({link.text == " " ? Op::Intersect : Op::Union}, -1);
                hasAreas_ = true;
            }
            code_.dynamicRefs = true;
        }
    }

    void compileArgs(const Ast& ast, const Node& n, Ctx ctx) {
        for (int32_t c : n.children) compile(ast, c, ctx);
    }

    void compileCall(const Ast& ast, const Node& n, Ctx ctx) {
        const std::string& name = n.text;
        size_t argc = n.children.size();
        // Lambda bodies keep IF & co. lazy even in array formulas, so that
        // a lambda calling itself stops.
        if ((!env_.arrayMode || inLambda_) && arrayDepth_ == 0) {
            if (name == "IF" && argc >= 2 && argc <= 3) return compileIf(ast, n, ctx);
            if ((name == "IFERROR" || name == "IFNA") && argc == 2) return compileIfError(ast, n, ctx, name == "IFNA");
            if (name == "CHOOSE" && argc >= 2) return compileChoose(ast, n, ctx);
        }
        if (name.empty()) return compileInvoke(ast, n, n.children[0], 1);
        if (name == "LET") return compileLet(ast, n, ctx);
        if (name == "LAMBDA") {
            emitConst(Value::error(ErrorCode::Value));  // a lambda not called is no cell value
            return;
        }
        if (const Local* l = findLocalEntry(name, false); l && l->lambda >= 0) return emitInvoke(ast, n, l->lambda, 0);
        if (int helper = lambdaHelper(name); helper >= 0) return compileLambdaHelper(ast, n, helper);
        if (name == "ANCHORARRAY") return compileAnchorArray(ast, n, ctx);
        int32_t id = findBuiltin(name);
        if (id >= 0) {
            const FunctionInfo& f = builtin(id);
            if (argc < f.minArgs || (f.maxArgs != kManyArgs && argc > f.maxArgs)) {
                note("wrong number of arguments to " + name);
                emitConst(Value::error(ErrorCode::Value));
                return;
            }
            bool arrayArgs = (f.flags & kArrayArgs) && !env_.arrayMode;
            if (arrayArgs) {
                if (arrayDepth_++ == 0) emitMode(1);
            }
            compileArgs(ast, n, (f.flags & kLifted) ? Ctx::Value : Ctx::Arg);
            if (arrayArgs) {
                if (--arrayDepth_ == 0) emitMode(0);
            }
            if (f.flags & kVolatile) code_.isVolatile = true;
            if (f.flags & kDynamicRef) code_.dynamicRefs = true;
            Instr i{Op::Call};
            i.a = id;
            i.argc = uint16_t(argc);
            emit(i, 1 - int(argc));
            return;
        }
        if (int32_t lambda = namedLambda(name, false); lambda >= 0) return emitInvoke(ast, n, lambda, 0);
        int32_t slot = env_.externals.slotFor(name);
        if (!env_.externals.slot(slot).bound) note("unknown function " + name);
        else if (env_.externals.slot(slot).fn->isVolatile) code_.isVolatile = true;
        compileArgs(ast, n, Ctx::Arg);
        Instr i{Op::CallExt};
        i.a = slot;
        i.argc = uint16_t(argc);
        emit(i, 1 - int(argc));
    }

    void compileBranch(const Ast& ast, int32_t node, Ctx ctx, bool missingIsZero) {
        if (ast.nodes[size_t(node)].kind == NodeKind::Missing) {
            if (missingIsZero) emitNum(0);
            else emitConst(Value::boolean(false));
            return;
        }
        compile(ast, node, ctx);
    }

    void compileIf(const Ast& ast, const Node& n, Ctx ctx) {
        compile(ast, n.children[0], Ctx::Value);
        int32_t test = here();
        emit({Op::IfFalse}, -1);
        compileBranch(ast, n.children[1], ctx, true);
        int32_t jump = here();
        emit({Op::Jump}, -1);
        code_.instrs[size_t(test)].a = here();
        if (n.children.size() == 3) compileBranch(ast, n.children[2], ctx, true);
        else emitConst(Value::boolean(false));
        code_.instrs[size_t(jump)].a = here();
        code_.instrs[size_t(test)].b = here();
    }

    void compileIfError(const Ast& ast, const Node& n, Ctx ctx, bool naOnly) {
        compileBranch(ast, n.children[0], Ctx::Value, true);
        int32_t test = here();
        emit({naOnly ? Op::IfNotNA : Op::IfNotError}, -1);
        compileBranch(ast, n.children[1], ctx, true);
        code_.instrs[size_t(test)].a = here();
    }

    void compileChoose(const Ast& ast, const Node& n, Ctx ctx) {
        compile(ast, n.children[0], Ctx::Value);
        int32_t choose = here();
        size_t count = n.children.size() - 1;
        Instr c{Op::Choose};
        c.argc = uint16_t(count);
        emit(c, -1);
        int32_t table = here();
        for (size_t k = 0; k < count; ++k) emit({Op::Jump}, 0);
        std::vector<int32_t> exits;
        for (size_t k = 0; k < count; ++k) {
            code_.instrs[size_t(table) + k].a = here();
            compileBranch(ast, n.children[k + 1], ctx, true);
            exits.push_back(here());
            emit({Op::Jump}, -1);
        }
        depth_ += 1;
        for (int32_t e : exits) code_.instrs[size_t(e)].a = here();
        code_.instrs[size_t(choose)].b = here();
    }

    // LET(name1, value1, ..., calculation): each value is evaluated once into
    // a local slot; a name is in scope from the value after its own onwards.
    void compileLet(const Ast& ast, const Node& n, Ctx ctx) {
        size_t argc = n.children.size();
        if (argc < 3 || argc % 2 == 0) {
            note("wrong number of arguments to LET");
            emitConst(Value::error(ErrorCode::Value));
            return;
        }
        size_t scope = locals_.size();
        for (size_t k = 0; k + 1 < argc; k += 2) {
            const Node& nameNode = ast.nodes[size_t(n.children[k])];
            if (nameNode.kind != NodeKind::Name || nameNode.ref.hasSheet) {
                note("LET expects a name as argument " + std::to_string(k + 1));
                locals_.resize(scope);
                emitConst(Value::error(ErrorCode::Value));
                return;
            }
            const Node& valueNode = ast.nodes[size_t(n.children[k + 1])];
            if (valueNode.kind == NodeKind::Call && valueNode.text == "LAMBDA") {
                int32_t lambda = defineLambda(ast, valueNode);
                if (lambda < 0) {
                    locals_.resize(scope);
                    emitConst(Value::error(ErrorCode::Value));
                    return;
                }
                locals_.push_back({upperAscii(nameNode.text), -1, lambda});
                continue;
            }
            compile(ast, n.children[k + 1], Ctx::Arg);
            Instr st{Op::StoreLocal};
            st.a = code_.locals++;
            emit(st, -1);
            locals_.push_back({upperAscii(nameNode.text), st.a});
        }
        compile(ast, n.children[argc - 1], ctx);
        locals_.resize(scope);
    }

    // B2# / ANCHORARRAY(B2): the range of the array formula anchored at the
    // cell, fixed when compiled. A cell that anchors none is #REF!.
    void compileAnchorArray(const Ast& ast, const Node& n, Ctx ctx) {
        const Node* arg = n.children.size() == 1 ? &ast.nodes[size_t(n.children[0])] : nullptr;
        std::vector<RangeRef> areas;
        if (!arg || arg->kind != NodeKind::Ref || arg->ref.kind != RefToken::Kind::Cell || arg->ref.threeD ||
            !refAreas(arg->ref, areas, true) || areas.size() != 1) {
            note("ANCHORARRAY expects one cell");
            emitConst(Value::error(ErrorCode::Ref));
            return;
        }
        const RangeRef& at = areas[0];
        int32_t id = env_.workbook.cellId({at.sheet, at.r1, at.c1});
        int32_t f = id >= 0 ? env_.workbook.formulaOf(id) : -1;
        const FormulaDef* def = f >= 0 ? &env_.workbook.formulas()[size_t(f)] : nullptr;
        if (!def || def->removed || !def->isArray || !(def->anchor == CellAddress{at.sheet, at.r1, at.c1})) {
            note(cellName(at.r1, at.c1) + "# refers to a cell that anchors no array formula");
            emitConst(Value::error(ErrorCode::Ref));
            return;
        }
        emitRange({at.sheet, at.r1, at.c1, at.r1 + def->rows - 1, at.c1 + def->cols - 1}, ctx);
    }

    // ---- LAMBDA ----
    // A lambda is resolved when the formula compiles: a LAMBDA(...) written
    // in place, a LET name bound to one, a defined name whose formula is one,
    // or a built-in's name (BYROW(A1:C3, SUM)). Its body is compiled once into
    // this formula's code, jumped over, and run by Invoke and the helpers.

    // The lambda a node stands for; -1 (with a note) when it is none.
    // `etaParams`: the parameters a built-in named in its place takes.
    int32_t resolveLambda(const Ast& ast, int32_t node, int etaParams) {
        const Node& n = ast.nodes[size_t(node)];
        if (n.kind == NodeKind::Call && n.text == "LAMBDA") return defineLambda(ast, n);
        if (n.kind == NodeKind::Name) {
            if (const Local* l = findLocalEntry(n.text, n.ref.hasSheet)) {
                if (l->lambda >= 0) return l->lambda;
            } else {
                if (int32_t lambda = namedLambda(upperAscii(n.text), n.ref.hasSheet); lambda >= 0) return lambda;
                std::string up = upperAscii(n.text);
                if (up.rfind("_XLETA.", 0) == 0) up.erase(0, 7);
                if (int32_t id = findBuiltin(up); id >= 0 && etaParams > 0) return etaLambda(id, etaParams);
            }
        }
        note("expected a LAMBDA");
        return -1;
    }

    // A defined name whose formula is a LAMBDA; compiled once per formula,
    // and known before its body compiles so that it may call itself.
    int32_t namedLambda(const std::string& upperName, bool qualified) {
        if (qualified) return -1;
        if (auto it = namedLambdas_.find(upperName); it != namedLambdas_.end()) return it->second;
        const DefinedName* dn = env_.workbook.findName(upperName, env_.sheet);
        if (!dn || !nameRefusal(dn).empty()) return -1;
        Ast inner;
        try {
            inner = parseFormula(dn->formula, true);
        } catch (const FormulaSyntaxError&) {
            return -1;
        }
        const Node& root = inner.nodes[size_t(inner.root)];
        if (root.kind != NodeKind::Call || root.text != "LAMBDA") return -1;
        NameExpansion expanding(*this, dn);
        size_t savedBase = localBase_;
        localBase_ = locals_.size();
        int32_t lambda = defineLambda(inner, root, &upperName);
        localBase_ = savedBase;
        return lambda;
    }

    // A lambda parameter: a name, or [name] for an optional one.
    static bool paramName(const Node& p, std::string& out) {
        if (p.kind == NodeKind::Name && !p.ref.hasSheet) out = p.text;
        else if (p.kind == NodeKind::StructRef && p.text.empty() && !p.spec.empty()) out = p.spec;
        else return false;
        if (out.size() > 6 && upperAscii(out.substr(0, 6)) == "_XLPM.") out.erase(0, 6);
        return true;
    }

    // Compiles LAMBDA(param..., body) into the code, jumped over; its index.
    int32_t defineLambda(const Ast& ast, const Node& n, const std::string* selfName = nullptr) {
        size_t argc = n.children.size();
        if (argc < 1 || argc > 254) {
            note("wrong number of arguments to LAMBDA");
            return -1;
        }
        std::vector<std::string> names;
        for (size_t k = 0; k + 1 < argc; ++k) {
            std::string name;
            if (!paramName(ast.nodes[size_t(n.children[k])], name)) {
                note("LAMBDA expects a name as argument " + std::to_string(k + 1));
                return -1;
            }
            names.push_back(upperAscii(name));
        }
        int32_t index = int32_t(code_.lambdas.size());
        code_.lambdas.emplace_back().params = int32_t(names.size());
        if (selfName) namedLambdas_[*selfName] = index;
        int32_t jump = here();
        emit({Op::Jump}, 0);
        Lambda lam;
        lam.begin = here();
        lam.firstSlot = code_.locals;
        lam.params = int32_t(names.size());
        code_.locals += lam.params;
        size_t scope = locals_.size();
        for (size_t k = 0; k < names.size(); ++k) locals_.push_back({names[k], lam.firstSlot + int32_t(k)});
        // The body's stack starts empty wherever it is called.
        int savedDepth = depth_, savedMax = code_.maxStack, savedArray = arrayDepth_;
        bool savedIn = inLambda_;
        depth_ = 0;
        code_.maxStack = 0;
        arrayDepth_ = 0;
        inLambda_ = true;
        compile(ast, n.children[argc - 1], Ctx::Value);
        lam.maxStack = code_.maxStack + 2;
        depth_ = savedDepth;
        code_.maxStack = savedMax;
        arrayDepth_ = savedArray;
        inLambda_ = savedIn;
        locals_.resize(scope);
        lam.end = here();
        lam.slotEnd = code_.locals;
        code_.instrs[size_t(jump)].a = here();
        code_.lambdas[size_t(index)] = lam;
        return index;
    }

    // A built-in named in place of a lambda: its body calls it on the parameters.
    int32_t etaLambda(int32_t id, int params) {
        const FunctionInfo& f = builtin(id);
        if (params < f.minArgs || (f.maxArgs != kManyArgs && params > f.maxArgs)) {
            note("wrong number of arguments to " + std::string(f.name));
            return -1;
        }
        int32_t index = int32_t(code_.lambdas.size());
        int32_t jump = here();
        emit({Op::Jump}, 0);
        Lambda lam;
        lam.begin = here();
        lam.firstSlot = code_.locals;
        lam.params = params;
        code_.locals += params;
        int savedDepth = depth_, savedMax = code_.maxStack;
        depth_ = 0;
        code_.maxStack = 0;
        for (int k = 0; k < params; ++k) {
            Instr ld{Op::LoadLocal};
            ld.a = lam.firstSlot + k;
            emit(ld, 1);
        }
        Instr call{Op::Call};
        call.a = id;
        call.argc = uint16_t(params);
        emit(call, 1 - params);
        if (f.flags & kVolatile) code_.isVolatile = true;
        lam.maxStack = code_.maxStack + 2;
        depth_ = savedDepth;
        code_.maxStack = savedMax;
        lam.end = here();
        lam.slotEnd = code_.locals;
        code_.instrs[size_t(jump)].a = here();
        code_.lambdas.push_back(lam);
        return index;
    }

    // A call of a lambda: `callee(args)` (first = 1) or `name(args)` (first = 0).
    void compileInvoke(const Ast& ast, const Node& n, int32_t callee, size_t first) {
        int32_t lambda = resolveLambda(ast, callee, 0);
        if (lambda < 0) {
            emitConst(Value::error(ErrorCode::Value));
            return;
        }
        emitInvoke(ast, n, lambda, first);
    }

    void emitInvoke(const Ast& ast, const Node& n, int32_t lambda, size_t first) {
        size_t argc = n.children.size() - first;
        if (int32_t(argc) > code_.lambdas[size_t(lambda)].params) {
            note("too many arguments to a LAMBDA");
            emitConst(Value::error(ErrorCode::Value));
            return;
        }
        for (size_t k = first; k < n.children.size(); ++k) compile(ast, n.children[k], Ctx::Arg);
        Instr i{Op::Invoke};
        i.a = lambda;
        i.argc = uint16_t(argc);
        emit(i, 1 - int(argc));
    }

    static int lambdaHelper(std::string_view name) {
        static constexpr std::string_view kNames[] = {"MAP", "REDUCE", "SCAN", "BYROW", "BYCOL", "MAKEARRAY", "GROUPBY", "PIVOTBY"};
        for (size_t k = 0; k < std::size(kNames); ++k)
            if (name == kNames[k]) return int(k);
        return -1;
    }

    // MAP(array..., lambda), REDUCE/SCAN([initial], array, lambda),
    // BYROW/BYCOL(array, lambda), MAKEARRAY(rows, cols, lambda).
    void compileLambdaHelper(const Ast& ast, const Node& n, int helper) {
        auto kind = LambdaHelperKind(helper);
        if (kind == LambdaHelperKind::GroupBy) return compileGrouping(ast, n, helper, 2, 3, 8);
        if (kind == LambdaHelperKind::PivotBy) return compileGrouping(ast, n, helper, 3, 4, 11);
        size_t argc = n.children.size();
        size_t values = argc - 1;
        bool ok = argc >= 2;
        int params = 1;
        switch (kind) {
        case LambdaHelperKind::Map: params = int(values); break;
        case LambdaHelperKind::Reduce:
        case LambdaHelperKind::Scan: ok = argc == 3; params = 2; break;
        case LambdaHelperKind::ByRow:
        case LambdaHelperKind::ByCol: ok = argc == 2; break;
        case LambdaHelperKind::MakeArray: ok = argc == 3; params = 2; break;
        case LambdaHelperKind::GroupBy:
        case LambdaHelperKind::PivotBy: break;
        }
        if (!ok) {
            note("wrong number of arguments to " + n.text);
            emitConst(Value::error(ErrorCode::Value));
            return;
        }
        int32_t lambda = resolveLambda(ast, n.children[argc - 1], params);
        if (lambda < 0) {
            emitConst(Value::error(ErrorCode::Value));
            return;
        }
        // The arrays are evaluated as arrays, as for the array functions.
        bool arrayArgs = !env_.arrayMode;
        if (arrayArgs && arrayDepth_++ == 0) emitMode(1);
        for (size_t k = 0; k < values; ++k) compile(ast, n.children[k], Ctx::Arg);
        if (arrayArgs && --arrayDepth_ == 0) emitMode(0);
        Instr i{Op::LambdaHelper};
        i.a = lambda;
        i.b = helper;
        i.argc = uint16_t(values);
        emit(i, 1 - int(values));
    }

    // GROUPBY(row_fields, values, function, ...) and PIVOTBY(row_fields,
    // col_fields, values, function, ...): the function argument is
    // resolved as a lambda (PERCENTOF named in its place takes the totals as
    // well); its place among the arguments is left missing.
    void compileGrouping(const Ast& ast, const Node& n, int helper, size_t fnArg, size_t minArgs, size_t maxArgs) {
        size_t argc = n.children.size();
        if (argc < minArgs || argc > maxArgs) {
            note("wrong number of arguments to " + n.text);
            emitConst(Value::error(ErrorCode::Value));
            return;
        }
        const Node& f = ast.nodes[size_t(n.children[fnArg])];
        std::string up = f.kind == NodeKind::Name ? upperAscii(f.text) : std::string();
        if (up.rfind("_XLETA.", 0) == 0) up.erase(0, 7);
        int32_t lambda = resolveLambda(ast, n.children[fnArg], up == "PERCENTOF" ? 2 : 1);
        if (lambda < 0) {
            emitConst(Value::error(ErrorCode::Value));
            return;
        }
        bool arrayArgs = !env_.arrayMode;
        if (arrayArgs && arrayDepth_++ == 0) emitMode(1);
        for (size_t k = 0; k < argc; ++k) {
            if (k == fnArg) emitConst(Value::missing());
            else compile(ast, n.children[k], Ctx::Arg);
        }
        if (arrayArgs && --arrayDepth_ == 0) emitMode(0);
        Instr i{Op::LambdaHelper};
        i.a = lambda;
        i.b = helper;
        i.argc = uint16_t(argc);
        emit(i, 1 - int(argc));
    }

    void note(std::string problem) { env_.problems.push_back(std::move(problem)); }

    // Why a defined name cannot be expanded where it stands, or empty: it is
    // already being expanded (a true cycle), the chain of names is deeper
    // than any real workbook's, or one formula's names have expanded so
    // often that the formula would be enormous (names of names doubling).
    std::string nameRefusal(const DefinedName* dn) const {
        if (std::find(nameStack_.begin(), nameStack_.end(), dn) != nameStack_.end())
            return "defined name '" + dn->name + "' refers to itself" +
                   (nameStack_.back() == dn ? std::string() : " through '" + nameStack_.back()->name + "'");
        if (nameStack_.size() >= kMaxNameDepth)
            return "defined name '" + dn->name + "' lies more than " + std::to_string(kMaxNameDepth) +
                   " names deep in a chain of names";
        if (nameExpansions_ >= kMaxNameExpansions)
            return "the defined names of one formula expand more than " + std::to_string(kMaxNameExpansions) +
                   " times; '" + dn->name + "' was not expanded";
        return {};
    }

    // A defined name on the stack of names being expanded, while in scope.
    struct NameExpansion {
        NameExpansion(Compiler& c, const DefinedName* dn) : compiler(c) {
            compiler.nameStack_.push_back(dn);
            ++compiler.nameExpansions_;
        }
        ~NameExpansion() { compiler.nameStack_.pop_back(); }
        NameExpansion(const NameExpansion&) = delete;
        NameExpansion& operator=(const NameExpansion&) = delete;
        Compiler& compiler;
    };

    CompileEnv& env_;
    Code& code_;
    int depth_ = 0;
    std::vector<const DefinedName*> nameStack_;
    std::size_t nameExpansions_ = 0;
    int arrayDepth_ = 0;
    bool hasAreas_ = false;
    std::vector<Local> locals_;
    size_t localBase_ = 0;
    bool inLambda_ = false;
    std::unordered_map<std::string, int32_t> namedLambdas_;
};

}  // namespace

Code compileFormula(const Ast& ast, CompileEnv& env) {
    Code code;
    Compiler compiler(env, code);
    compiler.compile(ast, ast.root, Ctx::Value);
    if (compiler.mayMakeAreas())
        for (Instr& i : code.instrs)
            if (i.op == Op::Call && !(builtin(i.a).flags & kMultiArea)) i.op = Op::CallNoAreas;
    std::sort(code.precedentCells.begin(), code.precedentCells.end());
    code.precedentCells.erase(std::unique(code.precedentCells.begin(), code.precedentCells.end()), code.precedentCells.end());
    code.maxStack += 2;
    shrinkToFit(code);
    return code;
}

}  // namespace quorix::sheet
