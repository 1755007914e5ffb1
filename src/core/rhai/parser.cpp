// The parser: script text to nodes, with every variable resolved to a frame
// slot (or, when the script does not declare it, to a lookup by name in the
// caller's scope) and the nesting depth bounded before the native stack is.

#include <algorithm>
#include <set>

#include "core/rhai/internal.h"
#include "core/rhai/lexer.h"

namespace velmoran::rhai::detail {
namespace {

// Whatever the configured limits, nesting stops here so that parsing and
// evaluating a deeply nested text cannot exhaust the native stack.
constexpr std::uint32_t kHardDepth = 200;

const std::set<std::string_view> kUnsupported = {
    "var", "static", "shared", "sync", "go", "async", "await", "yield", "spawn", "thread", "match", "case",
    "public", "protected", "new", "use", "with", "module", "package", "super", "goto", "exit", "eval",
    "is_shared", "default", "void", "null", "nil", "struct", "enum", "type", "macro",
};

struct Var {
  std::string name;
  std::int32_t slot;
  bool constant;
  std::int32_t id;  // index into Parser::boxed
};

struct FnCtx {
  FnCtx* parent = nullptr;
  FnDef* def = nullptr;
  bool closure = false;
  bool top = false;
  std::vector<Var> vars;
  std::vector<std::pair<std::int32_t, Node*>> captures;  // slot here, source in the parent
  std::uint32_t block_depth = 0;
  std::uint32_t loop_depth = 0;
  std::uint32_t catch_depth = 0;
};

struct Parser {
  std::vector<Token> toks;
  std::size_t p = 0;
  Program& prog;
  const Limits& limits;
  const ModuleLoader& loader;
  FnCtx* ctx = nullptr;
  std::uint32_t depth = 0, total_depth = 0;
  // The deepest level reached so far: chains (`a + b + c`, `m.a.b`) build
  // their tree in a loop, so they measure how deep their operands went.
  std::uint32_t peak = 0;
  std::map<std::string, const Module*, std::less<>> aliases;
  int anon = 0;
  // Per variable id: whether a closure captures it, so that it lives in a shared cell.
  std::vector<char> boxed;
  std::int32_t new_var() {
    boxed.push_back(0);
    return static_cast<std::int32_t>(boxed.size() - 1);
  }

  [[noreturn]] void error(const Token& t, const std::string& what) {
    throw Failure{Error{ErrorKind::Parsing, what, t.line, t.column, {}}};
  }
  [[noreturn]] void error(const std::string& what) { error(toks[p], what); }
  const Token& cur() const { return toks[p]; }
  const Token& ahead(std::size_t k = 1) const { return toks[std::min(p + k, toks.size() - 1)]; }
  bool is(const char* punct) const { return cur().type == T::Punct && cur().text == punct; }
  bool is_kw(const char* kw) const { return cur().type == T::Ident && cur().text == kw; }
  bool accept(const char* punct) {
    if (!is(punct)) return false;
    ++p;
    return true;
  }
  void expect(const char* punct, const char* context) {
    if (!accept(punct)) error(std::string("expecting '") + punct + "' " + context + describe_found());
  }
  std::string describe_found() const {
    const Token& t = cur();
    switch (t.type) {
      case T::End: return ", found the end of the script";
      case T::Ident:
      case T::Punct: return ", found '" + t.text + "'";
      default: return ", found a literal";
    }
  }
  std::string ident(const char* context) {
    if (cur().type != T::Ident) error(std::string("expecting a name ") + context + describe_found());
    return toks[p++].text;
  }

  Node* make(N kind, const Token& at) {
    prog.nodes.push_back(std::make_unique<Node>());
    Node* n = prog.nodes.back().get();
    n->kind = kind;
    n->line = at.line;
    n->column = at.column;
    return n;
  }

  // Fails unless EXTRA more levels below the current one stay within the limits.
  void check_depth(std::uint32_t extra, const Token& at) {
    std::uint32_t limit = ctx->top ? limits.max_expr_depth : limits.max_function_expr_depth;
    if ((limit != 0 && depth + extra > limit) || total_depth + extra > kHardDepth)
      error(at, "expression nested too deeply (limit " + std::to_string(limit ? limit : kHardDepth) +
                    (ctx->top ? "" : " inside functions") + ")");
    peak = std::max(peak, depth + extra);
  }
  // What PARSE returns, and in *LEVELS how many levels below the current one it reached.
  template <typename F>
  auto measured(F parse, std::uint32_t* levels) {
    std::uint32_t saved = peak;
    peak = depth;
    auto n = parse();
    *levels = peak - depth;
    peak = std::max(saved, peak);
    return n;
  }
  // A chain node one level above the operand chain LEVELS deep and the new
  // operand NEXT_LEVELS deep (measured one level down already).
  std::uint32_t chain_link(std::uint32_t levels, std::uint32_t next_levels, const Token& at) {
    std::uint32_t r = std::max(levels + 1, next_levels);
    check_depth(r, at);
    return r;
  }

  struct DepthGuard {
    Parser& ps;
    explicit DepthGuard(Parser& p) : ps(p) {
      ps.check_depth(1, ps.cur());
      ++ps.depth;
      ++ps.total_depth;
    }
    ~DepthGuard() {
      --ps.depth;
      --ps.total_depth;
    }
  };

  // ---- variables ----
  std::int32_t declare(const std::string& name, bool constant) {
    std::int32_t slot = ctx->def->slots++;
    ctx->vars.push_back({name, slot, constant, new_var()});
    if (ctx->block_depth == 0 && !ctx->closure) ctx->def->top_lets.emplace_back(name, slot);
    return slot;
  }
  const Var* find_var(FnCtx* c, std::string_view name) {
    for (auto it = c->vars.rbegin(); it != c->vars.rend(); ++it)
      if (it->name == name) return &*it;
    return nullptr;
  }
  // A Local node when NAME is a variable of this function (capturing it from
  // the enclosing functions for a closure: both sides then share one cell),
  // else a Dynamic lookup.
  Node* resolve(FnCtx* c, const std::string& name, const Token& at, bool* constant) {
    if (const Var* v = find_var(c, name)) {
      Node* n = make(N::Local, at);
      n->slot = v->slot;
      n->name = name;
      n->var = v->id;
      if (constant) *constant = v->constant;
      return n;
    }
    if (c->closure && c->parent) {
      bool outer_constant = false;
      Node* outer = resolve(c->parent, name, at, &outer_constant);
      if (outer->kind == N::Local) {
        boxed[static_cast<std::size_t>(outer->var)] = 1;
        std::int32_t id = new_var();
        boxed[static_cast<std::size_t>(id)] = 1;
        std::int32_t slot = c->def->slots++;
        c->vars.push_back({name, slot, outer_constant, id});
        c->captures.emplace_back(slot, outer);
        Node* n = make(N::Local, at);
        n->slot = slot;
        n->name = name;
        n->var = id;
        if (constant) *constant = outer_constant;
        return n;
      }
      return outer;
    }
    Node* n = make(N::Dynamic, at);
    n->name = name;
    return n;
  }

  // ---- statements ----
  Node* block() {
    const Token& at = cur();
    expect("{", "to start a block");
    DepthGuard g(*this);
    std::size_t mark = ctx->vars.size();
    ++ctx->block_depth;
    Node* b = statements("}");
    --ctx->block_depth;
    ctx->vars.resize(mark);
    expect("}", "to end the block");
    b->line = at.line;
    b->column = at.column;
    return b;
  }

  Node* loop_body() {
    ++ctx->loop_depth;
    Node* b = block();
    --ctx->loop_depth;
    return b;
  }

  static bool ends_with_block(const Node* n) {
    switch (n->kind) {
      case N::If: case N::Switch: case N::While: case N::Loop: case N::For: case N::Block: case N::Try:
      case N::Nop: return true;
      default: return false;
    }
  }

  Node* statements(const char* end) {
    Node* b = make(N::Block, cur());
    while (!(end ? is(end) : cur().type == T::End)) {
      if (accept(";")) continue;
      Node* s = statement();
      b->kids.push_back(s);
      if (accept(";")) continue;
      if (end ? is(end) : cur().type == T::End) break;
      if (!ends_with_block(s) || s->kind == N::Do) error("expecting ';' between statements" + describe_found());
    }
    return b;
  }

  Node* statement() {
    const Token& t = cur();
    if (t.type == T::Ident) {
      const std::string& w = t.text;
      if (w == "let" || w == "const") return let_stmt(w == "const", false);
      if (w == "fn" || w == "private") return fn_def();
      if (w == "import") return import_stmt();
      if (w == "export") return export_stmt();
      if (w == "while") {
        Node* n = make(N::While, toks[p++]);
        n->kids.push_back(expr());
        n->kids.push_back(loop_body());
        return n;
      }
      if (w == "loop") {
        Node* n = make(N::Loop, toks[p++]);
        n->kids.push_back(loop_body());
        return n;
      }
      if (w == "do") {
        Node* n = make(N::Do, toks[p++]);
        n->kids.push_back(loop_body());
        if (is_kw("until")) {
          n->flag = true;
        } else if (!is_kw("while")) {
          error("expecting 'while' or 'until' after a do block" + describe_found());
        }
        ++p;
        n->kids.push_back(expr());
        return n;
      }
      if (w == "for") return for_stmt();
      if (w == "return" || w == "throw") {
        Node* n = make(w == "return" ? N::Return : N::Throw, toks[p++]);
        if (!is(";") && !is("}") && cur().type != T::End) n->kids.push_back(expr());
        // `throw;` inside a catch block throws the caught value again.
        else if (w == "throw" && ctx->catch_depth > 0) n->flag = true;
        return n;
      }
      if (w == "break" || w == "continue") {
        if (ctx->loop_depth == 0) error("'" + w + "' outside a loop");
        Node* n = make(w == "break" ? N::Break : N::Continue, toks[p++]);
        if (!is(";") && !is("}") && cur().type != T::End) {
          if (w == "continue") error("'continue' takes no value");
          n->kids.push_back(expr());  // the loop's value
        }
        return n;
      }
      if (w == "try") return try_stmt();
    }
    Node* e = expr();
    if (cur().type == T::Punct) {
      static const std::pair<const char*, Bin> ops[] = {
          {"+=", Bin::Add}, {"-=", Bin::Sub}, {"*=", Bin::Mul}, {"/=", Bin::Div}, {"%=", Bin::Mod},
          {"**=", Bin::Pow}, {"<<=", Bin::Shl}, {">>=", Bin::Shr}, {"&=", Bin::BitAnd}, {"|=", Bin::BitOr},
          {"^=", Bin::BitXor}};
      bool plain = is("=");
      const Bin* op = nullptr;
      for (auto& o : ops)
        if (cur().text == o.first) op = &o.second;
      if (plain || op) {
        const Token& at = toks[p++];
        check_assignable(e, at);
        Node* n = make(plain ? N::Assign : N::OpAssign, at);
        if (op) n->op = *op;
        n->kids.push_back(e);
        n->kids.push_back(expr());
        return n;
      }
    }
    return e;
  }

  void check_assignable(Node* target, const Token& at) {
    Node* root = target;
    while (root->kind == N::Index || root->kind == N::Prop) root = root->kids[0];
    for (Node* k = target; k != root; k = k->kids[0])
      if (k->flag) error(at, "cannot assign through '?.' or '?['");
    if (root->kind == N::Local) {
      for (FnCtx* c = ctx; c; c = c->closure ? c->parent : nullptr) {
        if (const Var* v = find_var(c, root->name)) {
          if (v->constant && v->slot == root->slot)
            throw Failure{Error{ErrorKind::AssignmentToConstant, "cannot assign to constant '" + root->name + "'",
                                at.line, at.column, {}}};
          break;
        }
      }
      return;
    }
    if (root->kind == N::Dynamic || root->kind == N::This) return;
    error(at, "cannot assign to this expression");
  }

  Node* let_stmt(bool constant, bool exported) {
    const Token& at = toks[p++];
    std::string name = ident("after 'let'");
    Node* n = make(N::Let, at);
    n->flag = constant;
    n->name = name;
    if (accept("=")) n->kids.push_back(expr());
    else if (constant) error("a constant needs a value");
    n->slot = declare(name, constant);
    n->var = ctx->vars.back().id;
    if (ctx->top && ctx->block_depth == 0) {
      if (constant && !n->kids.empty()) prog.const_decls.emplace_back(name, n);
      if (exported) prog.exports.emplace_back(name, n->slot);
    }
    return n;
  }

  Node* export_stmt() {
    const Token& at = toks[p++];
    if (!ctx->top || ctx->block_depth != 0) error(at, "'export' only at the top level of a script");
    if (is_kw("let") || is_kw("const")) return let_stmt(cur().text == "const", true);
    std::string name = ident("after 'export'");
    std::string as = name;
    if (is_kw("as")) {
      ++p;
      as = ident("after 'as'");
    }
    const Var* v = find_var(ctx, name);
    if (!v) error(at, "cannot export unknown variable '" + name + "'");
    prog.exports.emplace_back(as, v->slot);
    return make(N::Nop, at);
  }

  Node* import_stmt() {
    const Token& at = toks[p++];
    if (cur().type != T::Str) error("'import' takes the module's name as a string literal");
    std::string path = toks[p++].text;
    std::string alias;
    if (is_kw("as")) {
      ++p;
      alias = ident("after 'as'");
    }
    auto module = loader(path, at.line, at.column);
    prog.imports.push_back(module);
    if (!alias.empty()) aliases[alias] = module.get();
    return make(N::Nop, at);
  }

  Node* for_stmt() {
    const Token& at = toks[p++];
    std::string var, index;
    if (accept("(")) {
      var = ident("of the loop variable");
      expect(",", "between the loop variable and the counter");
      index = ident("of the loop counter");
      expect(")", "after the loop variables");
    } else {
      var = ident("of the loop variable");
    }
    if (!is_kw("in")) error("expecting 'in' after the loop variable" + describe_found());
    ++p;
    Node* n = make(N::For, at);
    n->kids.push_back(expr());
    std::size_t mark = ctx->vars.size();
    ++ctx->block_depth;
    n->slot = declare(var, false);
    n->var = ctx->vars.back().id;
    if (!index.empty()) {
      n->flag = true;
      n->slot2 = declare(index, false);
      n->var2 = ctx->vars.back().id;
    }
    n->kids.push_back(loop_body());
    --ctx->block_depth;
    ctx->vars.resize(mark);
    return n;
  }

  Node* try_stmt() {
    const Token& at = toks[p++];
    Node* n = make(N::Try, at);
    n->kids.push_back(block());
    if (!is_kw("catch")) error("expecting 'catch' after a try block" + describe_found());
    ++p;
    std::size_t mark = ctx->vars.size();
    ++ctx->block_depth;
    if (accept("(")) {
      n->slot = declare(ident("of the caught error"), false);
      n->var = ctx->vars.back().id;
      expect(")", "after the caught error's name");
    }
    ++ctx->catch_depth;
    n->kids.push_back(block());
    --ctx->catch_depth;
    --ctx->block_depth;
    ctx->vars.resize(mark);
    return n;
  }

  Node* fn_def() {
    const Token& at = cur();
    bool is_private = false;
    if (is_kw("private")) {
      is_private = true;
      ++p;
      if (!is_kw("fn")) error("expecting 'fn' after 'private'");
    }
    ++p;
    if (!ctx->top || ctx->block_depth != 0) error(at, "functions can only be defined at the top level of a script");
    // `fn int.name(...)`: a method only for a `this` of that type.
    bool typed = false, type_named = false;
    std::string type;
    if ((cur().type == T::Str || cur().type == T::Ident) && ahead().type == T::Punct && ahead().text == ".") {
      typed = true;
      type_named = cur().type == T::Ident;
      type = toks[p].text;
      p += 2;
    }
    std::string name = ident("of the function");
    auto def = std::make_unique<FnDef>();
    def->name = name;
    if (typed) {
      def->typed = true;
      static const std::pair<const char*, Kind> kinds[] = {
          {"int", Kind::Int},       {"i64", Kind::Int},     {"float", Kind::Float}, {"f64", Kind::Float},
          {"bool", Kind::Bool},     {"char", Kind::Char},   {"string", Kind::String}, {"array", Kind::Array},
          {"map", Kind::Map},       {"range", Kind::Range}, {"Fn", Kind::FnPtr}};
      def->this_kind = Kind::Custom;  // a host type, by its registered name
      def->this_type = type;
      if (type_named)
        for (auto& [tn, k] : kinds)
          if (type == tn) def->this_kind = k;
    }
    def->is_private = is_private;
    def->owner = &prog;
    def->line = at.line;
    def->column = at.column;
    FnCtx fc;
    fc.def = def.get();
    FnCtx* saved = ctx;
    std::uint32_t saved_depth = depth;
    ctx = &fc;
    depth = 0;
    expect("(", "after the function's name");
    std::vector<std::string> params;
    while (!is(")")) {
      std::string param = ident("of a parameter");
      if (std::find(params.begin(), params.end(), param) != params.end())
        error("duplicate parameter '" + param + "'");
      params.push_back(param);
      if (!accept(",")) break;
    }
    expect(")", "after the parameters");
    for (auto& param : params) {
      fc.vars.push_back({param, def->slots, false, new_var()});
      def->param_vars.push_back(fc.vars.back().id);
      def->arg_slots.push_back(def->slots++);
    }
    auto [same_a, same_b] = prog.by_name.equal_range(name);
    for (auto it = same_a; it != same_b; ++it) {
      const FnDef* other = it->second;
      if (other->arg_slots.size() == params.size() && other->typed == def->typed &&
          (!def->typed || (other->this_kind == def->this_kind && other->this_type == def->this_type)))
        error(at, "function '" + name + "' with " + std::to_string(params.size()) + " parameters is already defined");
    }
    if (typed) prog.typed_names.insert(name);
    expect("{", "to start the function's body");
    --p;
    {
      DepthGuard g(*this);
      ++p;
      def->body = statements("}");
      expect("}", "to end the function's body");
    }
    ctx = saved;
    depth = saved_depth;
    prog.by_name.emplace(name, def.get());
    prog.fns.push_back(std::move(def));
    return make(N::Nop, at);
  }

  // ---- expressions ----
  Node* expr() {
    DepthGuard g(*this);
    return binary(0);
  }

  struct OpInfo {
    int prec;
    N kind;
    Bin op;
    bool right;
  };
  bool bin_op(OpInfo& o) const {
    const Token& t = cur();
    if (t.type == T::Ident && t.text == "in") {
      o = {7, N::In, Bin::Eq, false};
      return true;
    }
    if (t.type != T::Punct) return false;
    static const std::pair<const char*, OpInfo> table[] = {
        {"??", {1, N::Coalesce, Bin::Eq, false}}, {"||", {2, N::Or, Bin::Eq, false}},
        {"&&", {3, N::And, Bin::Eq, false}},      {"|", {4, N::Binary, Bin::BitOr, false}},
        {"^", {5, N::Binary, Bin::BitXor, false}}, {"&", {6, N::Binary, Bin::BitAnd, false}},
        {"==", {7, N::Binary, Bin::Eq, false}},    {"!=", {7, N::Binary, Bin::Ne, false}},
        {"<", {8, N::Binary, Bin::Lt, false}},     {"<=", {8, N::Binary, Bin::Le, false}},
        {">", {8, N::Binary, Bin::Gt, false}},     {">=", {8, N::Binary, Bin::Ge, false}},
        {"..", {9, N::RangeLit, Bin::Eq, false}},  {"..=", {9, N::RangeLit, Bin::Eq, false}},
        {"<<", {10, N::Binary, Bin::Shl, false}},  {">>", {10, N::Binary, Bin::Shr, false}},
        {"+", {11, N::Binary, Bin::Add, false}},   {"-", {11, N::Binary, Bin::Sub, false}},
        {"*", {12, N::Binary, Bin::Mul, false}},   {"/", {12, N::Binary, Bin::Div, false}},
        {"%", {12, N::Binary, Bin::Mod, false}},   {"**", {13, N::Binary, Bin::Pow, true}},
    };
    for (auto& [sym, info] : table)
      if (t.text == sym) {
        o = info;
        return true;
      }
    return false;
  }

  // Each further operand of a chain is one more level of the tree, counted
  // like nesting, so that the passes over the tree stay within the limits.
  Node* binary(int min_prec) {
    std::uint32_t levels = 0;
    Node* lhs = measured([&] { return unary(); }, &levels);
    OpInfo o;
    while (bin_op(o) && o.prec >= min_prec) {
      const Token& at = toks[p++];
      Node* rhs;
      std::uint32_t rhs_levels = 0;
      {
        DepthGuard g(*this);
        rhs = measured([&] { return binary(o.right ? o.prec : o.prec + 1); }, &rhs_levels);
      }
      levels = chain_link(levels, rhs_levels + 1, at);
      Node* n = make(o.kind, at);
      n->op = o.op;
      n->flag = at.text == "..=";
      n->kids = {lhs, rhs};
      lhs = n;
    }
    return lhs;
  }

  Node* unary() {
    if (is("-") || is("!") || is("+")) {
      const Token& at = toks[p++];
      DepthGuard g(*this);
      Node* operand = unary();
      if (at.text == "+") return operand;
      if (at.text == "-" && operand->kind == N::Const && (operand->value.is_int() || operand->value.is_float())) {
        if (operand->value.is_int()) {
          if (operand->value.as_int() == INT64_MIN) error(at, "integer literal too large");
          operand->value = Value(-operand->value.as_int());
        } else {
          operand->value = Value(-operand->value.as_float());
        }
        return operand;
      }
      Node* n = make(at.text == "-" ? N::Neg : N::Not, at);
      n->kids.push_back(operand);
      return n;
    }
    std::uint32_t levels = 0;
    Node* e = measured([&] { return primary(); }, &levels);
    return postfix(e, levels);
  }

  std::vector<Node*> args(const char* close) {
    std::vector<Node*> out;
    while (!is(close)) {
      out.push_back(expr());
      if (!accept(",")) break;
    }
    expect(close, "to end the arguments");
    return out;
  }

  // E, LEVELS deep, with the properties, methods and indexes after it.
  Node* postfix(Node* e, std::uint32_t levels) {
    while (true) {
      if (is(".") || is("?.")) {
        const Token& at = toks[p++];
        const bool optional = at.text == "?.";
        std::string name = ident("after '.'");
        if (accept("(")) {
          Node* n = make(N::Method, at);
          n->flag = optional;
          n->name = name;
          if (e->kind == N::Local)
            if (const Var* v = find_var(ctx, e->name); v && v->slot == e->slot) n->constant_target = v->constant;
          n->kids.push_back(e);
          std::uint32_t arg_levels = 0;
          std::vector<Node*> list = measured([&] { return args(")"); }, &arg_levels);
          for (Node* a : list) n->kids.push_back(a);
          levels = chain_link(levels, arg_levels, at);
          e = n;
        } else {
          Node* n = make(N::Prop, at);
          n->flag = optional;
          n->name = name;
          n->kids.push_back(e);
          levels = chain_link(levels, 0, at);
          e = n;
        }
      } else if (is("[") || is("?[")) {
        const Token& at = toks[p++];
        Node* n = make(N::Index, at);
        n->flag = at.text == "?[";
        n->kids.push_back(e);
        std::uint32_t index_levels = 0;
        n->kids.push_back(measured([&] { return expr(); }, &index_levels));
        expect("]", "to end the index");
        levels = chain_link(levels, index_levels, at);
        e = n;
      } else {
        return e;
      }
    }
  }

  Node* primary() {
    const Token& t = cur();
    switch (t.type) {
      case T::Int:
      case T::Float:
      case T::Char: {
        Node* n = make(N::Const, toks[p++]);
        n->value = t.value;
        return n;
      }
      case T::Str: {
        Node* n = make(N::Const, toks[p++]);
        n->value = Value(t.text);
        return n;
      }
      case T::Interp: return interpolation(toks[p++]);
      case T::End: error("expecting an expression, found the end of the script");
      case T::Punct: return punct_primary();
      case T::Ident: break;
    }
    const std::string& w = t.text;
    if (w == "true" || w == "false") {
      Node* n = make(N::Const, toks[p++]);
      n->value = Value(w == "true");
      return n;
    }
    if (w == "this") return make(N::This, toks[p++]);
    if (w == "if") return if_expr();
    if (w == "switch") return switch_expr();
    if (w == "while" || w == "loop" || w == "do" || w == "for" || w == "try") return statement();
    if (w == "global") {
      const Token& at = toks[p++];
      expect("::", "after 'global'");
      Node* n = make(N::GlobalConst, at);
      n->name = ident("after 'global::'");
      return n;
    }
    if (kUnsupported.count(w)) error("'" + w + "' is not supported");
    static const std::set<std::string_view> kKeywords = {"let", "const", "fn", "private", "import", "export",
                                                         "return", "throw", "break", "continue", "else",
                                                         "catch", "in", "as", "until"};
    if (kKeywords.count(w)) error("unexpected '" + w + "'");
    const Token& at = toks[p++];
    if (is("::")) {
      auto it = aliases.find(w);
      if (it == aliases.end()) error(at, "module '" + w + "' is not imported");
      ++p;
      std::string name = ident("after '::'");
      if (accept("(")) {
        Node* n = make(N::ModuleCall, at);
        n->name = name;
        n->module = it->second;
        n->kids = args(")");
        return n;
      }
      auto v = it->second->exports.find(name);
      if (v == it->second->exports.end()) error(at, "module '" + w + "' exports no variable '" + name + "'");
      Node* n = make(N::Const, at);
      n->value = v->second;
      return n;
    }
    if (is("!")) error("macro-style calls ('" + w + "!') are not supported");
    if (accept("(")) {
      Node* n = make(N::Call, at);
      n->name = w;
      n->kids = args(")");
      // `is_def_var` knows the variables in sight here; the host's scope is asked when it runs.
      if (w == "is_def_var")
        for (FnCtx* c = ctx; c; c = c->closure ? c->parent : nullptr)
          for (const Var& v : c->vars) n->keys.push_back(v.name);
      // A call through a variable holding a function pointer.
      if (find_var(ctx, w) || (ctx->closure && ctx->parent)) {
        bool constant = false;
        Node* var = resolve(ctx, w, at, &constant);
        if (var->kind == N::Local) {
          n->kids.insert(n->kids.begin(), var);
          n->flag = true;
        }
      }
      return n;
    }
    return resolve(ctx, w, at, nullptr);
  }

  Node* punct_primary() {
    const Token& t = cur();
    if (t.text == "(") {
      ++p;
      if (accept(")")) {
        Node* n = make(N::Const, t);
        return n;
      }
      Node* e = expr();
      expect(")", "to close the parenthesis");
      return e;
    }
    if (t.text == "[") {
      Node* n = make(N::ArrayLit, toks[p++]);
      n->kids = args("]");
      return n;
    }
    if (t.text == "#{") {
      Node* n = make(N::MapLit, toks[p++]);
      DepthGuard g(*this);
      while (!is("}")) {
        std::string key;
        if (cur().type == T::Ident || cur().type == T::Str) key = toks[p++].text;
        else error("expecting a property name in the object map" + describe_found());
        if (std::find(n->keys.begin(), n->keys.end(), key) != n->keys.end())
          error("duplicate property '" + key + "' in the object map");
        expect(":", "after the property name");
        n->keys.push_back(key);
        n->kids.push_back(expr());
        if (!accept(",")) break;
      }
      expect("}", "to end the object map");
      return n;
    }
    if (t.text == "{") return block();
    if (t.text == "|" || t.text == "||") return closure();
    error("unexpected '" + t.text + "'");
  }

  Node* interpolation(const Token& t) {
    Node* n = make(N::Interp, t);
    for (const auto& part : t.parts) {
      if (!part.is_expr) {
        Node* c = make(N::Const, t);
        c->value = Value(part.text);
        n->kids.push_back(c);
        continue;
      }
      std::vector<Token> saved = std::move(toks);
      std::size_t saved_p = p;
      toks = lex(part.text, part.line, part.column);
      p = 0;
      Node* e = statements(nullptr);
      if (cur().type != T::End) error("unexpected text in the interpolation");
      toks = std::move(saved);
      p = saved_p;
      n->kids.push_back(e);
    }
    return n;
  }

  Node* if_expr() {
    Node* n = make(N::If, toks[p++]);
    n->kids.push_back(expr());
    n->kids.push_back(block());
    if (is_kw("else")) {
      ++p;
      if (is_kw("if")) {
        DepthGuard g(*this);
        n->kids.push_back(if_expr());
      } else {
        n->kids.push_back(block());
      }
    }
    return n;
  }

  Value pattern_value() {
    const Token& t = cur();
    bool neg = false;
    if (is("-")) {
      neg = true;
      ++p;
    }
    const Token& v = cur();
    Value out;
    if (v.type == T::Int) out = neg ? Value(-v.value.as_int()) : v.value;
    else if (v.type == T::Float) out = neg ? Value(-v.value.as_float()) : v.value;
    else if (!neg && v.type == T::Char) out = v.value;
    else if (!neg && v.type == T::Str) out = Value(v.text);
    else if (!neg && v.type == T::Ident && (v.text == "true" || v.text == "false")) out = Value(v.text == "true");
    else error(t, "a switch case must be a literal value or a range of integers");
    ++p;
    if ((is("..") || is("..=")) && out.is_int()) {
      bool inclusive = toks[p++].text == "..=";
      Value end = pattern_value();
      if (!end.is_int()) error("a switch range takes integers");
      return Value::range(out.as_int(), end.as_int(), inclusive);
    }
    return out;
  }

  Node* switch_expr() {
    Node* n = make(N::Switch, toks[p++]);
    n->kids.push_back(expr());
    expect("{", "to start the switch cases");
    DepthGuard g(*this);
    bool seen_default = false;
    while (!is("}")) {
      Node* arm = make(N::Nop, cur());
      Array patterns;
      if (is_kw("_")) {
        ++p;
        arm->flag = true;
        if (seen_default) error("more than one default case '_' in the switch");
        seen_default = true;
      } else {
        if (seen_default) error("a switch case after the default case '_'");
        patterns.push_back(pattern_value());
        while (accept("|")) patterns.push_back(pattern_value());
      }
      arm->value = Value(std::move(patterns));
      Node* cond = nullptr;
      if (is_kw("if")) {
        if (arm->flag) error("the default case takes no condition");
        ++p;
        cond = expr();
      }
      expect("=>", "after the switch case");
      Node* body = is("{") ? block() : expr();
      arm->kids.push_back(body);
      if (cond) arm->kids.push_back(cond);
      n->kids.push_back(arm);
      if (!accept(",") && !is("}") && body->kind != N::Block) error("expecting ',' between switch cases" + describe_found());
    }
    expect("}", "to end the switch");
    return n;
  }

  Node* closure() {
    const Token& at = toks[p++];
    auto def = std::make_unique<FnDef>();
    def->name = "anon$" + std::to_string(++anon);
    def->is_closure = true;
    def->owner = &prog;
    def->line = at.line;
    def->column = at.column;
    FnCtx fc;
    fc.def = def.get();
    fc.closure = true;
    fc.parent = ctx;
    std::vector<std::int32_t> param_slots;
    if (at.text == "|") {
      while (!is("|")) {
        std::string param = ident("of a closure parameter");
        fc.vars.push_back({param, def->slots, false, new_var()});
        def->param_vars.push_back(fc.vars.back().id);
        param_slots.push_back(def->slots++);
        if (!accept(",")) break;
      }
      expect("|", "after the closure's parameters");
    }
    FnCtx* saved = ctx;
    ctx = &fc;
    Node* body;
    {
      DepthGuard g(*this);
      body = statement();  // `|| count += 1` is a closure too
    }
    ctx = saved;
    def->body = body;
    Node* n = make(N::FnLit, at);
    n->name = def->name;
    for (auto& [slot, source] : fc.captures) {
      def->arg_slots.push_back(slot);
      n->kids.push_back(source);
    }
    def->captures = fc.captures.size();
    def->arg_slots.insert(def->arg_slots.end(), param_slots.begin(), param_slots.end());
    prog.by_name.emplace(def->name, def.get());
    prog.fns.push_back(std::move(def));
    return n;
  }
};

}  // namespace

const char* bin_symbol(Bin op) {
  static const char* names[] = {"+", "-", "*", "/", "%", "**", "<<", ">>", "&", "|", "^", "==", "!=", "<", "<=", ">", ">="};
  return names[static_cast<int>(op)];
}

std::shared_ptr<Program> parse_program(std::string_view source, std::string name, const Limits& limits,
                                       const ModuleLoader& load_module) {
  auto prog = std::make_shared<Program>();
  prog->source_name = std::move(name);
  prog->main.name = "";
  prog->main.owner = prog.get();
  Parser ps{lex(source), 0, *prog, limits, load_module, nullptr, 0, 0, 0, {}, 0, {}};
  FnCtx top;
  top.def = &prog->main;
  top.top = true;
  ps.ctx = &top;
  prog->main.body = ps.statements(nullptr);
  // Variables a closure captures live in shared cells: their nodes become Boxed.
  auto is_boxed = [&](std::int32_t id) { return id >= 0 && ps.boxed[static_cast<std::size_t>(id)]; };
  for (auto& owned : prog->nodes) {
    Node* n = owned.get();
    if (n->kind == N::Local && is_boxed(n->var)) n->kind = N::Boxed;
    n->boxed = (n->kind == N::Let || n->kind == N::For || n->kind == N::Try) && is_boxed(n->var);
    n->boxed2 = n->kind == N::For && is_boxed(n->var2);
  }
  for (auto& fn : prog->fns)
    for (std::size_t i = 0; i < fn->param_vars.size(); ++i)
      if (is_boxed(fn->param_vars[i])) fn->boxed_params.push_back(fn->arg_slots[fn->captures + i]);
  specialize(*prog);
  return prog;
}

}  // namespace velmoran::rhai::detail
