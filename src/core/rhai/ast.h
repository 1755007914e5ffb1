#pragma once
// The compiled form of a script (internal): a tree of nodes whose variables
// are frame slots and whose calls cache their target on first use.

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/rhai/value.h"

namespace velmoran::rhai::detail {

enum class N : std::uint8_t {
  Const, Local, Boxed, Dynamic, GlobalConst, ModuleVar, This, Interp, ArrayLit, MapLit,
  Neg, Not, Binary, And, Or, Coalesce, RangeLit, In, Index, Prop,
  Call, ModuleCall, Method, FnLit,
  Assign, OpAssign, Let,
  If, Switch, While, Loop, Do, For, Block,
  Return, Break, Continue, Throw, Try, Nop,
};

// Binary operators (also the compound assignments).
enum class Bin : std::uint8_t { Add, Sub, Mul, Div, Mod, Pow, Shl, Shr, BitAnd, BitOr, BitXor, Eq, Ne, Lt, Le, Gt, Ge };
const char* bin_symbol(Bin op);

struct FnDef;
struct Module;
struct NativeGroup;
struct Node;
class Interp;
struct Frame;
struct Program;
// Each node carries the routine that evaluates it, chosen for its shape once
// it is parsed (an integer compare of a variable and a literal, a call of a
// known script function, ...), so the frequent shapes skip the general dispatch.
using Exec = Value (*)(Interp&, const Node*, Frame&);
using Test = bool (*)(Interp&, const Node*, Frame&);

struct Node {
  N kind;
  Bin op = Bin::Add;
  bool flag = false;      // Do: until; For: with index; Let: constant; RangeLit: inclusive;
                          // Prop/Method/Index: optional (`?.`, `?[`); Call: through a variable;
                          // Throw: re-throw; Dynamic: also names a script function
  // Let/For/Try: the variable lives in a shared cell (a closure captures it);
  // For: boxed2 for its counter.
  bool boxed = false, boxed2 = false;
  std::int32_t var = -1, var2 = -1;  // the parser's variable ids (Local, Let, For, Try)
  bool constant_target = false;      // Method: called on a constant, which it must not change
  std::int32_t slot = -1;  // Local/Let/For: frame slot; For: index slot in slot2
  std::int32_t slot2 = -1;
  std::uint32_t line = 0, column = 0;
  Value value;            // Const: the literal
  std::string name;       // names of variables, properties, functions
  std::vector<Node*> kids;
  std::vector<std::string> keys;  // MapLit keys
  const Module* module = nullptr;  // ModuleVar/ModuleCall
  // Call targets, looked up on first use.
  mutable const FnDef* fn = nullptr;
  mutable const NativeGroup* natives = nullptr;
  mutable bool resolved = false;
  // Prop: the entry the last lookup found, while that map keeps its layout.
  mutable const void* cache_cell = nullptr;
  mutable std::uint64_t cache_version = 0;
  mutable const std::pair<const std::string, Value>* cache_entry = nullptr;
  Exec exec = nullptr;
  Test test = nullptr;  // as a condition
  // Operations a statement costs: one per expression node it evaluates, the
  // nodes of its nested blocks, loops and calls counted where they run. For
  // a loop, what one iteration costs (its condition's nodes and itself).
  std::uint32_t weight = 1;
  std::uint32_t iteration_weight = 1;
  std::uint32_t weight_self = 0;  // the nodes this expression evaluates itself (weight before the minimum of 1)
};

// Chooses every node's routines (after the whole script is parsed).
void specialize(Program& prog);

struct FnDef {
  std::string name;
  std::vector<std::int32_t> arg_slots;  // where each argument goes (captures first for closures)
  std::int32_t slots = 0;
  Node* body = nullptr;
  bool is_private = false;
  bool is_closure = false;
  std::vector<std::pair<std::string, std::int32_t>> top_lets;  // body-level variables, for the caller's scope
  std::vector<std::int32_t> param_vars;    // the parser's variable id of each parameter (captures excluded)
  std::vector<std::int32_t> boxed_params;  // parameter slots a closure captures: boxed on entry
  std::size_t captures = 0;                // closures: how many of arg_slots are captured cells
  // `fn int.name()`: the kind (or, for host types, the name) `this` must have.
  bool typed = false;
  Kind this_kind = Kind::Unit;
  std::string this_type;
  const struct Program* owner = nullptr;
  std::uint32_t line = 0, column = 0;
};

struct Program {
  std::string source_name;
  std::vector<std::unique_ptr<Node>> nodes;
  std::vector<std::unique_ptr<FnDef>> fns;
  std::multimap<std::string, const FnDef*, std::less<>> by_name;
  FnDef main;
  std::map<std::string, Value, std::less<>> constants;  // top-level constants known at compile time
  std::vector<std::shared_ptr<const Module>> imports;    // keeps the imported modules alive
  std::vector<std::pair<std::string, std::int32_t>> exports;  // exported name, top-level slot
  std::vector<std::pair<std::string, const Node*>> const_decls;  // top-level constants in order

  std::set<std::string, std::less<>> typed_names;  // names with a typed method among them

  // A plain function (never a typed method) of that name and arity.
  const FnDef* find(std::string_view name, std::size_t arity) const {
    auto [a, b] = by_name.equal_range(name);
    for (auto it = a; it != b; ++it)
      if (it->second->arg_slots.size() == arity && !it->second->typed) return it->second;
    return nullptr;
  }
  bool has_typed(std::string_view name) const { return !typed_names.empty() && typed_names.count(name); }
};

struct Module {
  std::string path;
  std::shared_ptr<const Program> program;
  std::map<std::string, Value, std::less<>> exports;
};

}  // namespace velmoran::rhai::detail
