// The query language of the DOM: a small XPath, evaluated over our own nodes (see qe/dom.h).
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "dom_core.h"

namespace qecore::dom {
namespace {

struct Value {
  enum Kind { Nodes, Number, Text, Truth } kind = Nodes;
  std::vector<Node*> nodes;
  double number = 0;
  std::string text;
  bool truth = false;
};

// The next node of the subtree of `root` in document order, or null; trees built through the interfaces
// have no depth limit, so walks keep no stack.
Node* nextInSubtree(Node* node, const Node* root) {
  if (node->first) return node->first;
  while (node != root && !node->next) node = node->parent;
  return node == root ? nullptr : node->next;
}

std::string stringValue(Node* node) {
  if (node->type == QE_DOM_ATTRIBUTE_NODE) return valueText(node);
  if (node->type == QE_DOM_TEXT_NODE) return node->text;
  std::string out;
  for (Node* n = nextInSubtree(node, node); n; n = nextInSubtree(n, node))
    if (n->type == QE_DOM_TEXT_NODE) out += n->text;
  return out;
}

double toNumber(const std::string& text) {
  double value = 0;
  const char* begin = text.data();
  const char* end = begin + text.size();
  while (begin < end && *begin == ' ') ++begin;
  auto [ptr, ec] = std::from_chars(begin, end, value);
  return ec == std::errc() && ptr == end ? value : std::nan("");
}

bool truthOf(const Value& v) {
  switch (v.kind) {
    case Value::Nodes: return !v.nodes.empty();
    case Value::Number: return v.number != 0 && !std::isnan(v.number);
    case Value::Text: return !v.text.empty();
    case Value::Truth: return v.truth;
  }
  return false;
}

struct Parser {
  Engine& engine;
  Tree& tree;
  const std::string& text;
  size_t at = 0;
  bool failed = false;

  // Where an expression is evaluated: the node, its position and the size of its list.
  struct Focus {
    Node* node;
    size_t position;
    size_t size;
  };

  void fail(const char* why) {
    if (!failed) setError(&engine, QE_INVALID_ARGUMENT, "query \"%s\": %s at %zu", text.c_str(), why, at);
    failed = true;
  }
  void skip() {
    while (at < text.size() && std::strchr(" \t\n", text[at])) ++at;
  }
  bool peek(std::string_view s) {
    skip();
    return text.compare(at, s.size(), s) == 0;
  }
  bool eat(std::string_view s) {
    if (!peek(s)) return false;
    at += s.size();
    return true;
  }
  // A keyword such as "or": not the start of a longer name.
  bool eatWord(std::string_view s) {
    if (!peek(s)) return false;
    const size_t end = at + s.size();
    if (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
                              text[end] == '_' || text[end] == ':'))
      return false;
    at = end;
    return true;
  }
  std::string name() {
    skip();
    const size_t start = at;
    while (at < text.size()) {
      const char c = text[at];
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' ||
          static_cast<unsigned char>(c) >= 0x80 || (c == ':' && at + 1 < text.size() && text[at + 1] != ':'))
        ++at;
      else
        break;
    }
    return text.substr(start, at - start);
  }

  // The whole expression is parsed for each focus; queries are short.
  Value expression(const Focus& focus) { return orExpression(focus); }

  Value orExpression(const Focus& focus) {
    Value left = andExpression(focus);
    while (!failed && eatWord("or")) {
      Value right = andExpression(focus);
      left = truthValue(truthOf(left) || truthOf(right));
    }
    return left;
  }
  Value andExpression(const Focus& focus) {
    Value left = equality(focus);
    while (!failed && eatWord("and")) {
      Value right = equality(focus);
      left = truthValue(truthOf(left) && truthOf(right));
    }
    return left;
  }
  static Value truthValue(bool b) {
    Value v;
    v.kind = Value::Truth;
    v.truth = b;
    return v;
  }
  Value equality(const Focus& focus) {
    Value left = unary(focus);
    bool negate = false;
    if (eat("!="))
      negate = true;
    else if (!eat("="))
      return left;
    Value right = unary(focus);
    return truthValue(compare(left, right) != negate);
  }
  static std::vector<std::string> texts(const Value& v) {
    std::vector<std::string> out;
    if (v.kind == Value::Nodes)
      for (Node* n : v.nodes) out.push_back(stringValue(n));
    return out;
  }
  static bool compare(const Value& a, const Value& b) {
    if (a.kind == Value::Nodes && b.kind == Value::Nodes) {
      const auto ta = texts(a), tb = texts(b);
      for (const auto& x : ta)
        for (const auto& y : tb)
          if (x == y) return true;
      return false;
    }
    if (b.kind == Value::Nodes) return compare(b, a);
    if (a.kind == Value::Nodes) {
      for (const auto& x : texts(a)) {
        if (b.kind == Value::Number ? toNumber(x) == b.number
                                    : b.kind == Value::Truth ? !x.empty() == b.truth : x == b.text)
          return true;
      }
      return false;
    }
    if (a.kind == Value::Number || b.kind == Value::Number) {
      const double x = a.kind == Value::Number ? a.number : toNumber(a.text);
      const double y = b.kind == Value::Number ? b.number : toNumber(b.text);
      return x == y;
    }
    if (a.kind == Value::Truth || b.kind == Value::Truth) return truthOf(a) == truthOf(b);
    return a.text == b.text;
  }

  Value literal() {
    skip();
    const char quote = text[at++];
    const size_t end = text.find(quote, at);
    if (end == std::string::npos) {
      fail("unterminated literal");
      return {};
    }
    Value v;
    v.kind = Value::Text;
    v.text = text.substr(at, end - at);
    at = end + 1;
    return v;
  }

  Value unary(const Focus& focus) {
    skip();
    if (at >= text.size()) {
      fail("expression expected");
      return {};
    }
    const char c = text[at];
    if (c == '"' || c == '\'') return literal();
    if (std::isdigit(static_cast<unsigned char>(c))) {
      const size_t start = at;
      while (at < text.size() && (std::isdigit(static_cast<unsigned char>(text[at])) || text[at] == '.')) ++at;
      Value v;
      v.kind = Value::Number;
      v.number = toNumber(text.substr(start, at - start));
      return v;
    }
    if (eat("(")) {
      Value v = expression(focus);
      if (!eat(")")) fail("')' expected");
      return v;
    }
    if (eat("count(")) {
      Value nodes = path(focus.node);
      if (!eat(")")) fail("')' expected");
      Value v;
      v.kind = Value::Number;
      v.number = static_cast<double>(nodes.nodes.size());
      return v;
    }
    if (eat("concat(")) {
      Value v;
      v.kind = Value::Text;
      do {
        Value part = unary(focus);
        v.text += part.kind == Value::Nodes ? (part.nodes.empty() ? "" : stringValue(part.nodes.front())) : part.text;
      } while (!failed && eat(","));
      if (!eat(")")) fail("')' expected");
      return v;
    }
    if (eat("not(")) {
      Value inner = expression(focus);
      if (!eat(")")) fail("')' expected");
      return truthValue(!truthOf(inner));
    }
    if (eat("last()") || eat("position()")) {
      Value v;
      v.kind = Value::Number;
      v.number = static_cast<double>(text[at - 3] == 't' ? focus.size : focus.position);
      return v;
    }
    return path(focus.node);
  }

  // ---- location paths

  static void collectDescendants(Node* node, bool self, std::vector<Node*>& out) {
    if (self) out.push_back(node);
    for (Node* n = nextInSubtree(node, node); n; n = nextInSubtree(n, node)) out.push_back(n);
  }

  enum class Axis { Child, Self, Parent, Attribute, Descendant, DescendantOrSelf };

  std::vector<Node*> axisNodes(Node* node, Axis axis) {
    std::vector<Node*> out;
    switch (axis) {
      case Axis::Child:
        for (Node* child = node->first; child; child = child->next) out.push_back(child);
        break;
      case Axis::Self: out.push_back(node); break;
      case Axis::Parent:
        if (node->parent) out.push_back(node->parent);
        break;
      case Axis::Attribute: out = node->attributes; break;
      case Axis::Descendant: collectDescendants(node, false, out); break;
      case Axis::DescendantOrSelf: collectDescendants(node, true, out); break;
    }
    return out;
  }

  // One step from every node of `input`; answers the matches in document order, each once.
  std::vector<Node*> step(const std::vector<Node*>& input, Axis axis) {
    skip();
    std::string test;
    bool text = false, anyNode = false;
    if (eat("*")) {
      test = "*";
    } else if (eat("text()")) {
      text = true;
    } else if (eat("node()")) {
      anyNode = true;
    } else {
      test = name();
      if (test.empty()) {
        fail("name expected");
        return {};
      }
    }
    const size_t predicatesAt = at;
    size_t predicatesEnd = at;
    std::vector<Node*> matched;
    std::unordered_set<Node*> seen;
    for (Node* node : input) {
      std::vector<Node*> candidates;
      for (Node* candidate : axisNodes(node, axis)) {
        bool ok;
        if (anyNode)
          ok = true;
        else if (text)
          ok = candidate->type == QE_DOM_TEXT_NODE;
        else if (axis == Axis::Attribute)
          ok = candidate->type == QE_DOM_ATTRIBUTE_NODE && (test == "*" || test == candidate->name);
        else
          ok = candidate->type == QE_DOM_ELEMENT_NODE && (test == "*" || test == candidate->name);
        if (ok) candidates.push_back(candidate);
      }
      at = predicatesAt;
      while (!failed && eat("[")) {
        std::vector<Node*> kept;
        const size_t expressionAt = at;
        for (size_t i = 0; i < candidates.size() && !failed; ++i) {
          at = expressionAt;
          Value v = expression(Focus{candidates[i], i + 1, candidates.size()});
          const bool keep = v.kind == Value::Number ? v.number == static_cast<double>(i + 1) : truthOf(v);
          if (keep) kept.push_back(candidates[i]);
        }
        if (candidates.empty()) skipPredicate(expressionAt);
        if (!eat("]")) fail("']' expected");
        candidates = std::move(kept);
      }
      predicatesEnd = at;
      for (Node* candidate : candidates)
        if (seen.insert(candidate).second) matched.push_back(candidate);
    }
    if (input.empty()) {
      at = predicatesAt;
      while (!failed && eat("[")) {
        skipPredicate(at);
        if (!eat("]")) fail("']' expected");
      }
      predicatesEnd = at;
    }
    at = predicatesEnd;
    return inDocumentOrder(matched);
  }

  // Moves past a predicate that had nothing to test, balancing brackets and quotes.
  void skipPredicate(size_t from) {
    at = from;
    int depth = 0;
    while (at < text.size()) {
      const char c = text[at];
      if (c == '"' || c == '\'') {
        const size_t end = text.find(c, at + 1);
        if (end == std::string::npos) return fail("unterminated literal");
        at = end + 1;
        continue;
      }
      if (c == '[' || c == '(') ++depth;
      if (c == ']' || c == ')') {
        if (depth == 0) return;
        --depth;
      }
      ++at;
    }
  }

  std::vector<Node*> inDocumentOrder(const std::vector<Node*>& nodes) {
    if (nodes.size() < 2) return nodes;
    std::unordered_set<Node*> wanted(nodes.begin(), nodes.end());
    std::vector<Node*> out;
    // Nodes outside the document (detached subtrees) keep the order they were found in.
    Node* root = nodes.front();
    while (root->parent) root = root->parent;
    walk(root, wanted, out);
    if (out.size() != nodes.size()) return nodes;
    return out;
  }
  static void walk(Node* node, const std::unordered_set<Node*>& wanted, std::vector<Node*>& out) {
    if (wanted.count(node)) out.push_back(node);
    for (Node* attribute : node->attributes)
      if (wanted.count(attribute)) out.push_back(attribute);
    for (Node* child = node->first; child; child = child->next) walk(child, wanted, out);
  }

  Value path(Node* context) {
    Value v;
    v.kind = Value::Nodes;
    std::vector<Node*> current{context};
    bool descendant = false;
    if (peek("//")) {
      current = {tree.document};
    } else if (eat("/")) {
      current = {tree.document};
      skip();
      if (at >= text.size() || std::strchr(")]|=!", text[at])) {
        v.nodes = current;
        return v;
      }
    }
    for (;;) {
      if (eat("//")) descendant = true;
      Axis axis = Axis::Child;
      if (descendant) {
        // "//x" is descendant-or-self::node()/child::x
        std::vector<Node*> all;
        for (Node* n : current) collectDescendants(n, true, all);
        current = inDocumentOrder(unique(all));
        descendant = false;
      }
      if (eat("..")) {
        current = step1(current, Axis::Parent);
      } else if (eat(".") && !peek(".")) {
        // self
      } else {
        if (eat("@") || eat("attribute::"))
          axis = Axis::Attribute;
        else if (eat("self::"))
          axis = Axis::Self;
        else if (eat("child::"))
          axis = Axis::Child;
        else if (eat("descendant-or-self::"))
          axis = Axis::DescendantOrSelf;
        else if (eat("descendant::"))
          axis = Axis::Descendant;
        else if (eat("parent::"))
          axis = Axis::Parent;
        current = step(current, axis);
      }
      if (failed) return {};
      if (peek("//")) continue;
      if (!eat("/")) break;
    }
    v.nodes = std::move(current);
    return v;
  }
  std::vector<Node*> step1(const std::vector<Node*>& input, Axis axis) {
    std::vector<Node*> out;
    for (Node* n : input)
      for (Node* m : axisNodes(n, axis)) out.push_back(m);
    return inDocumentOrder(unique(out));
  }
  static std::vector<Node*> unique(const std::vector<Node*>& nodes) {
    std::unordered_set<Node*> seen;
    std::vector<Node*> out;
    for (Node* n : nodes)
      if (seen.insert(n).second) out.push_back(n);
    return out;
  }
};

}  // namespace

// The one way a value enters a query: as a literal, with concat() when it holds both quote kinds.
std::string quoteLiteral(std::string_view value) {
  if (value.find('"') == std::string_view::npos) return "\"" + std::string(value) + "\"";
  if (value.find('\'') == std::string_view::npos) return "'" + std::string(value) + "'";
  std::string out = "concat(";
  size_t start = 0;
  bool first = true;
  while (start < value.size()) {
    size_t quote = value.find('"', start);
    if (!first) out += ",";
    first = false;
    if (quote == start) {
      out += "'\"'";
      ++start;
      continue;
    }
    if (quote == std::string_view::npos) quote = value.size();
    out += "\"" + std::string(value.substr(start, quote - start)) + "\"";
    start = quote;
  }
  return out + ")";
}

bool formatQuery(Engine& engine, const char* format, va_list arguments, std::string& query) {
  if (!format) {
    setError(&engine, QE_INVALID_ARGUMENT, "null query");
    return false;
  }
  va_list walk;
  va_copy(walk, arguments);
  bool ok = true;
  char number[32];
  for (const char* p = format; *p && ok; ++p) {
    if (*p != '%') {
      query.push_back(*p);
      continue;
    }
    ++p;
    std::to_chars_result done{number, std::errc()};
    if (*p == '%') {
      query.push_back('%');
    } else if (*p == 's') {
      const char* value = va_arg(walk, const char*);
      if (!value) {
        setError(&engine, QE_INVALID_ARGUMENT, "null value for %%s in query \"%s\"", format);
        ok = false;
      } else {
        query += quoteLiteral(value);
      }
    } else if (*p == 'd' || *p == 'i') {
      done = std::to_chars(number, number + sizeof number, va_arg(walk, int));
      query.append(number, done.ptr);
    } else if (*p == 'u') {
      done = std::to_chars(number, number + sizeof number, va_arg(walk, unsigned));
      query.append(number, done.ptr);
    } else if (p[0] == 'l' && (p[1] == 'd' || (p[1] == 'l' && p[2] == 'd'))) {
      p += p[1] == 'l' ? 2 : 1;
      done = std::to_chars(number, number + sizeof number, va_arg(walk, long long));
      query.append(number, done.ptr);
    } else {
      setError(&engine, QE_INVALID_ARGUMENT, "unsupported directive in query \"%s\"", format);
      ok = false;
    }
  }
  va_end(walk);
  return ok;
}

bool evaluate(Engine& engine, Tree& tree, const Node* contextNode, const std::string& query, QueryResult& result) {
  Parser parser{engine, tree, query};
  Node* context = const_cast<Node*>(contextNode ? contextNode : tree.document);
  Value v = parser.expression(Parser::Focus{context, 1, 1});
  parser.skip();
  if (!parser.failed && parser.at != query.size()) parser.fail("unexpected text");
  if (parser.failed) return false;
  result = QueryResult{};
  if (v.kind == Value::Nodes) {
    result.nodes = std::move(v.nodes);
  } else {
    result.isNumber = true;
    result.number = v.kind == Value::Number ? v.number : truthOf(v) ? 1.0 : 0.0;
  }
  return true;
}

}  // namespace qecore::dom
