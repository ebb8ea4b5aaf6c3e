#!/usr/bin/env python3
"""Writes the LALR(1) tables of the UNIPEN grammar (unipen_tables.h).

    gen_tables.py [output]     writes the header (default: beside this script)
    gen_tables.py --check F    exits 1 when F differs from what would be written
"""
import sys
from pathlib import Path

TERMINALS = ["$", "CMD_COMMENT", "CMD_RESERVE", "CMD_KEYWORD", "CMD_METADATA", "CMD_ENCODING", "WORD",
             "IDENTIFIER", "CMD", "CMD_X_POINTS_PER_INCH", "CMD_Y_POINTS_PER_INCH", "CMD_X_POINTS_PER_MM",
             "CMD_Y_POINTS_PER_MM", "CMD_POINTS_PER_GRAM", "CMD_POINTS_PER_SECOND", "CMD_COORD", "CMD_PEN_DOWN",
             "CMD_PEN_UP", "CMD_SEGMENT", "TYPE_SPEC", "KEYWORD", "INDEX", "INTEGER", "DECIMAL", "FLOATING_POINT",
             "UNKNOWN", "COMMA", "COLON", "HYPHEN", "INTERVALS", "error"]
NONTERMINALS = ["channel", "number", "tag", "delineation", "quality_label", "quality", "label", "free_text", "any",
                "any_", "unipen", "statement_list", "statement", "reserve", "keyword", "type_list", "free_text_",
                "channel_list", "value_list", "ignore_value_list"]
SYMBOLS = TERMINALS + NONTERMINALS
NO_SYMBOL = len(SYMBOLS) + 1  # 52

RULES_TEXT = """
unipen: statement_list
statement_list: statement
statement_list: statement_list statement
statement: CMD_COMMENT free_text
statement: CMD_RESERVE reserve free_text
statement: CMD_KEYWORD keyword type_list free_text_
statement: CMD_METADATA free_text
statement: CMD_ENCODING WORD
statement: CMD_ENCODING IDENTIFIER
statement: CMD free_text
statement: CMD_X_POINTS_PER_INCH number
statement: CMD_Y_POINTS_PER_INCH number
statement: CMD_X_POINTS_PER_MM number
statement: CMD_Y_POINTS_PER_MM number
statement: CMD_POINTS_PER_GRAM number
statement: CMD_POINTS_PER_SECOND number
statement: CMD_COORD channel_list
statement: CMD_PEN_DOWN
statement: CMD_PEN_DOWN value_list
statement: CMD_PEN_UP
statement: CMD_PEN_UP ignore_value_list
statement: CMD_SEGMENT tag delineation quality_label
statement: CMD_SEGMENT tag
free_text:
free_text: free_text any
free_text_:
free_text_: any_ free_text
any: TYPE_SPEC
any: any_
any_: KEYWORD
any_: IDENTIFIER
any_: INDEX
any_: INTEGER
any_: DECIMAL
any_: FLOATING_POINT
any_: WORD
any_: UNKNOWN
any_: COMMA
any_: COLON
any_: HYPHEN
any_: INTERVALS
reserve: IDENTIFIER
reserve: TYPE_SPEC
reserve: WORD
keyword: KEYWORD
keyword: IDENTIFIER
type_list:
type_list: type_list TYPE_SPEC
channel_list: channel
channel_list: channel_list channel
channel: IDENTIFIER
value_list: number
value_list: value_list number
ignore_value_list: number
ignore_value_list: ignore_value_list number
number: INDEX
number: INTEGER
number: FLOATING_POINT
tag: UNKNOWN
tag: IDENTIFIER
tag: WORD
delineation: UNKNOWN
delineation: INDEX
delineation: INTERVALS
quality_label: quality label
quality_label:
quality: UNKNOWN
quality: IDENTIFIER
quality: WORD
label: free_text
"""

RULES = []
for line in RULES_TEXT.strip().splitlines():
    lhs, rhs = line.split(":")
    RULES.append((SYMBOLS.index(lhs.strip()), tuple(SYMBOLS.index(s) for s in rhs.split())))
assert len(RULES) == 70
START = SYMBOLS.index("unipen")
END = 0
NT = set(range(len(TERMINALS), len(SYMBOLS)))


def first_sets():
    first = {s: set() for s in NT}
    nullable = set()
    changed = True
    while changed:
        changed = False
        for lhs, rhs in RULES:
            before = (len(first[lhs]), lhs in nullable)
            all_nullable = True
            for s in rhs:
                if s in NT:
                    first[lhs] |= first[s]
                    if s not in nullable:
                        all_nullable = False
                        break
                else:
                    first[lhs].add(s)
                    all_nullable = False
                    break
            if all_nullable:
                nullable.add(lhs)
            if (len(first[lhs]), lhs in nullable) != before:
                changed = True
    return first, nullable


FIRST, NULLABLE = first_sets()


def first_of(sequence, lookahead):
    out = set()
    for s in sequence:
        if s in NT:
            out |= FIRST[s]
            if s not in NULLABLE:
                return out
        else:
            out.add(s)
            return out
    out.add(lookahead)
    return out


# Items are (rule, dot); rule -1 is the hidden start item "-> unipen".
def rhs_of(rule):
    return (START,) if rule < 0 else RULES[rule][1]


def closure0(items):
    result = set(items)
    work = list(items)
    while work:
        rule, dot = work.pop()
        rhs = rhs_of(rule)
        if dot < len(rhs) and rhs[dot] in NT:
            for r, (lhs, _) in enumerate(RULES):
                if lhs == rhs[dot] and (r, 0) not in result:
                    result.add((r, 0))
                    work.append((r, 0))
    return frozenset(result)


def goto0(state, symbol):
    moved = [(r, d + 1) for r, d in state if d < len(rhs_of(r)) and rhs_of(r)[d] == symbol]
    return closure0(moved) if moved else None


def kernel(items):
    return frozenset((r, d) for r, d in items if d > 0 or r < 0)


# LR(0) automaton, states numbered in discovery order; the goto on `unipen` is the accept action.
states = [closure0([(-1, 0)])]
index = {kernel(states[0]): 0}
transitions = {}
i = 0
while i < len(states):
    for symbol in range(len(SYMBOLS)):
        if i == 0 and symbol == START:
            continue
        target = goto0(states[i], symbol)
        if target is None:
            continue
        k = kernel(target)
        if k not in index:
            index[k] = len(states)
            states.append(target)
        transitions[(i, symbol)] = index[k]
    i += 1

# LALR(1) lookaheads by propagation over LR(1) closures of the kernels.
lookaheads = {(s, item): set() for s, st in enumerate(states) for item in kernel(st)}
lookaheads[(0, (-1, 0))].add(END)
HASH = -2
propagate = {}
for s, st in enumerate(states):
    for item in kernel(st):
        # LR(1) closure of [item, #]
        closure = {(item, HASH)}
        work = [(item, HASH)]
        while work:
            (rule, dot), la = work.pop()
            rhs = rhs_of(rule)
            if dot < len(rhs) and rhs[dot] in NT:
                for follow in first_of(rhs[dot + 1:], la):
                    for r, (lhs, _) in enumerate(RULES):
                        if lhs == rhs[dot] and ((r, 0), follow) not in closure:
                            closure.add(((r, 0), follow))
                            work.append(((r, 0), follow))
        for (rule, dot), la in closure:
            rhs = rhs_of(rule)
            if dot >= len(rhs):
                continue
            target = transitions.get((s, rhs[dot]))
            if target is None:
                continue
            moved = (rule, dot + 1)
            if la == HASH:
                propagate.setdefault((s, item), set()).add((target, moved))
            else:
                lookaheads[(target, moved)].add(la)
changed = True
while changed:
    changed = False
    for source, targets in propagate.items():
        for target in targets:
            before = len(lookaheads[target])
            lookaheads[target] |= lookaheads[source]
            if len(lookaheads[target]) != before:
                changed = True


def reduce_lookaheads(s):
    """Completed items of state s with their LALR lookaheads (closure items need their own lookaheads)."""
    out = {}
    for item in kernel(states[s]):
        la = lookaheads[(s, item)]
        closure = {(item, x) for x in la}
        work = list(closure)
        while work:
            (rule, dot), a = work.pop()
            rhs = rhs_of(rule)
            if dot < len(rhs) and rhs[dot] in NT:
                for follow in first_of(rhs[dot + 1:], a):
                    for r, (lhs, _) in enumerate(RULES):
                        if lhs == rhs[dot] and ((r, 0), follow) not in closure:
                            closure.add(((r, 0), follow))
                            work.append(((r, 0), follow))
        for (rule, dot), a in closure:
            if rule >= 0 and dot == len(rhs_of(rule)):
                out.setdefault(rule, set()).add(a)
    return out


default_reduce = []
accept_only = []
for s in range(len(states)):
    reductions = reduce_lookaheads(s)
    assert len(reductions) <= 1, "state %d reduces by %s" % (s, sorted(reductions))
    for rule, la in reductions.items():
        for a in la:
            assert (s, a) not in transitions, "shift/reduce conflict in state %d on %s" % (s, SYMBOLS[a])
    rule = next(iter(reductions)) if reductions else -1
    default_reduce.append(rule)
    accept_only.append(1 if rule == 0 else 0)

assert len(states) == 87, len(states)

T, N = len(TERMINALS), len(NONTERMINALS)
lines = ["// Written by gen_tables.py from the UNIPEN grammar: LALR(1), %d states. Do not edit." % len(states),
         "#pragma once", "", "#include <cstdint>", "", "namespace ink::unipen {", "",
         "constexpr int kSymbolCount = %d, kTerminalCount = %d, kRuleCount = %d, kStateCount = %d, kNoSymbol = %d;"
         % (len(SYMBOLS), T, len(RULES), len(states), NO_SYMBOL), ""]
lines.append("inline constexpr const char* kSymbolNames[kSymbolCount] = {")
lines += ['    "%s",' % name for name in SYMBOLS]
lines += ["};", "", "struct Rule {", "  uint8_t lhs;", "  uint8_t length;", "  uint8_t rhs[4];", "};",
          "inline constexpr Rule kRules[kRuleCount] = {"]
for lhs, rhs in RULES:
    lines.append("    {%d, %d, {%s}}," % (lhs, len(rhs), ", ".join(str(x) for x in (rhs + (0, 0, 0, 0))[:4])))
lines += ["};", "", "// Shift targets by terminal, -1 none.",
          "inline constexpr int8_t kShift[kStateCount][kTerminalCount] = {"]
for s in range(len(states)):
    lines.append("    {%s}," % ", ".join(str(transitions.get((s, t), -1)) for t in range(T)))
lines += ["};", "", "// Goto targets by nonterminal, -1 none (the goto on unipen is the accept action).",
          "inline constexpr int8_t kGoto[kStateCount][%d] = {" % N]
for s in range(len(states)):
    lines.append("    {%s}," % ", ".join(str(transitions.get((s, T + n), -1)) for n in range(N)))
lines += ["};", "", "// The one rule a state reduces by, -1 none; the state after a whole statement_list reduces on $ only.",
          "inline constexpr int8_t kDefaultReduce[kStateCount] = {%s};" % ", ".join(map(str, default_reduce)),
          "inline constexpr uint8_t kReducesOnEndOnly[kStateCount] = {%s};" % ", ".join(map(str, accept_only)), ""]
items = []
offsets = [0]
for s, st in enumerate(states):
    ordered = sorted(((r, d) for r, d in st if r >= 0))
    items += ordered
    offsets.append(len(items))
lines += ["// LR(0) items of each state, closure included, ordered by rule: {rule, dot}.",
          "inline constexpr uint16_t kItemStart[kStateCount + 1] = {%s};" % ", ".join(map(str, offsets)),
          "inline constexpr uint8_t kItems[%d][2] = {" % len(items)]
for k in range(0, len(items), 8):
    lines.append("    " + " ".join("{%d, %d}," % item for item in items[k:k + 8]))
lines += ["};", "", "}  // namespace ink::unipen", ""]
output = "\n".join(lines)

if len(sys.argv) > 2 and sys.argv[1] == "--check":
    sys.exit(0 if Path(sys.argv[2]).read_text() == output else 1)
target = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).with_name("unipen_tables.h")
target.write_text(output)
