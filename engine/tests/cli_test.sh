#!/usr/bin/env bash
# veltori-cli's contract: one answer per argument, one JSON line per stdin line.
set -u
cli="$1"
data="$2"
failures=0

check() {  # name, expected, actual
  if [ "$2" != "$3" ]; then
    printf 'FAIL %s\n  expected: %s\n  actual:   %s\n' "$1" "$2" "$3"
    failures=$((failures + 1))
  fi
}

check "hiragana arg" '"ゔぁいおりん"' "$("$cli" hiragana ヴァイオリン)"
check "halfwidth arg" '"Taberu"' "$("$cli" halfwidth Ｔａｂｅｒｕ)"
check "romaji as given" '"カナkana"' "$("$cli" romaji カナかな)"
check "fold" '"tokyo"' "$("$cli" fold toukyou)"
check "deinflect" '["する","しる","す"]' "$("$cli" deinflect した)"
check "conjugate two args" '[{"name":"过去","forms":["たかかった"]},{"name":"否定","forms":["たかくない"]},{"name":"て形","forms":["たかくて"]},{"name":"副词","forms":["たかく"]},{"name":"样态","forms":["たかそう"]},{"name":"名词化","forms":["たかさ"]},{"name":"过去否定","forms":["たかくなかった"]},{"name":"假定形（ば）","forms":["たかければ"]},{"name":"条件形（たら）","forms":["たかかったら"]}]' "$("$cli" conjugate たかい adj-i)"
check "search" '[{"idx":4,"i":1358280,"score":107.68}]' "$("$cli" --data "$data" search taberu)"
check "segment" '[{"text":"食べちゃった","begin":0,"end":6,"idx":4,"i":1358280,"alternatives":[],"base":"食べる","inflection":["て形","完了","过去"]},{"text":"。","begin":6,"end":7,"idx":null,"i":null,"alternatives":[],"base":"","inflection":[]}]' "$("$cli" --data "$data" segment 食べちゃった。)"
check "wotd" '{"idx":2,"score":46}' "$("$cli" --data "$data" wotd 2025-01-01)"
check "wotd bad date" 'null' "$("$cli" --data "$data" wotd 2025-02-30)"
check "entry" '{"i":1008630,"k":[],"r":["とても"],"s":[{"p":["adv"],"c":["非常","很"],"e":["very","awfully"],"m":["uk"]}],"w":46,"t":"N5","x":[{"j":"とても寒い。","z":"非常冷。","s":"l"}]}' "$("$cli" --data "$data" entry 0)"

# Batch: one line in, one line out, bad lines answered too.
batch=$(printf 'ラーメン\n\n\xff\xfeコ\n' | "$cli" hiragana)
check "batch hiragana" $'"らーめん"\n""\n"\uFFFD\uFFFDこ"' "$batch"
batch=$(printf '0\nx\n-1\n999\n4\n' | "$cli" --data "$data" entry | sed -E 's/^(\{"i":[0-9]+).*/\1/')
check "batch entry" $'{"i":1008630\nnull\nnull\nnull\n{"i":1358280' "$batch"
batch=$(printf 'かう\tv5u\nたべる\tv1\nたべる\n\n' | "$cli" conjugate | sed -E 's/^\[\{"name":"ます","forms":\["([^"]*)".*/\1/')
check "batch conjugate" $'かいます\nたべます\nたべります\n[]' "$batch"
batch=$(printf 'zzzz\n\n 　\ttaberu\n' | "$cli" --data "$data" search)
check "batch search" $'[]\n[]\n[{"idx":4,"i":1358280,"score":107.68}]' "$batch"
check "escaping" '"a\"b\\c\u0001"' "$(printf 'a"b\\c\x01' | "$cli" fold)"

# Unreadable or invalid data: one line on stderr, status 1.
err=$("$cli" --data /nonexistent search taberu 2>&1 >/dev/null); status=$?
check "missing data status" 1 "$status"
check "missing data message lines" 1 "$(printf '%s\n' "$err" | wc -l)"
tmp=$(mktemp -d)
echo '{"entries":' > "$tmp/jmdict-lite.json"
cp "$data/kanjidic2-lite.json" "$tmp/"
"$cli" --data "$tmp" wotd 2025-01-01 >/dev/null 2>&1; check "invalid data status" 1 "$?"
rm -rf "$tmp"
# Text commands never need the data.
check "no data needed" '"a"' "$("$cli" --data /nonexistent fold a)"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "cli contract: all checks passed"
