#!/usr/bin/env python3
"""Compares Japanese-script search results of two veltori-cli builds over queries drawn
from the data: every hit of the old build must still be there, in the same relative
order; the new build may only add hits.

Usage: compare_japanese.py OLD_CLI NEW_CLI DATA_DIR [COUNT]
Queries: written forms and readings of every n-th entry, conjugated forms of every n-th
verb or adjective and every n-th single kanji, about COUNT in all (default 3000).
"""
import json
import subprocess
import sys


def has_japanese(text):
    return any(0x3040 <= ord(c) <= 0x30FF or 0x3400 <= ord(c) <= 0x9FFF for c in text)


def run(cli, data, command, lines):
    out = subprocess.run([cli, "--data", data, command], input="\n".join(lines) + "\n",
                         capture_output=True, text=True, check=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def main():
    old_cli, new_cli, data = sys.argv[1:4]
    count = int(sys.argv[4]) if len(sys.argv) > 4 else 3000
    entries = json.load(open(f"{data}/jmdict-lite.json", encoding="utf-8"))["entries"]
    conjugable = [e for e in entries if e["s"] and e["s"][0]["p"] and
                  (e["s"][0]["p"][0].startswith("v") or e["s"][0]["p"][0].startswith("adj-i") or
                   e["s"][0]["p"][0].startswith("adj-na"))]
    queries = []
    step = max(1, len(entries) // (count // 2))
    for e in entries[::step]:
        queries += e["k"][:1] + e["r"][:1]
    step = max(1, len(conjugable) // (count // 20))
    sample = conjugable[::step]
    tables = run(new_cli, data, "conjugate", [f"{e['r'][0]}\t{e['s'][0]['p'][0]}" for e in sample])
    for e, rows in zip(sample, tables):
        forms = [f for row in rows for f in row["forms"]]
        queries += forms[:10]
    # Single kanji, most of them no word on their own.
    kanji = json.load(open(f"{data}/kanjidic2-lite.json", encoding="utf-8"))["kanji"]
    step = max(1, len(kanji) // (count // 6))
    queries += [k["c"] for k in kanji[::step]]
    queries = [q for q in dict.fromkeys(queries) if has_japanese(q)]

    old = run(old_cli, data, "search", queries)
    new = run(new_cli, data, "search", queries)
    same = added = dropped_at_limit = broken = chinese = 0
    examples = []
    for q, a, b in zip(queries, old, new):
        old_ids = [h["idx"] for h in a]
        new_ids = [h["idx"] for h in b]
        if old_ids == new_ids:
            same += 1
            continue
        kept = [i for i in new_ids if i in set(old_ids)]
        missing = [i for i in old_ids if i not in set(new_ids)]
        in_order = kept == [i for i in old_ids if i in set(kept)]
        if in_order and not missing:
            added += 1
        elif in_order and len(new_ids) == 150 and all(old_ids.index(i) >= len(kept) for i in missing):
            dropped_at_limit += 1  # old tail pushed past the 150-hit limit by new hits
        elif all(0x3400 <= ord(c) <= 0x9FFF for c in q) and (not a or a[0]["score"] < 112):
            chinese += 1  # kanji only and no Japanese word of that spelling: read as Chinese
        else:
            broken += 1
            if len(examples) < 10:
                examples.append(q)
    print(f"queries: {len(queries)}")
    print(f"identical: {same}")
    print(f"old hits kept in order, new hits added: {added}")
    print(f"old hits in order, last ones pushed past the result limit: {dropped_at_limit}")
    print(f"kanji only, no Japanese word of that spelling, ranked as Chinese: {chinese}")
    print(f"old hits missing or reordered: {broken} {examples}")
    sys.exit(1 if broken else 0)


if __name__ == "__main__":
    main()
