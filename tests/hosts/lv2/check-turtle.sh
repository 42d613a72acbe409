#!/usr/bin/env bash
# The bundle's Turtle against the LV2 vocabularies' own schemas (sord_validate, with the LV2 schema
# bundles that lv2-dev installs), and what lv2info shows of it.
#   check-turtle.sh BUNDLE
# Exits 0 when both pass, 1 when one fails, 77 (skipped) when a tool or the schemas are missing.
set -uo pipefail
bundle="$(cd "$1" && pwd)" || exit 1
vocabularies=/usr/lib/lv2
command -v sord_validate >/dev/null && command -v lv2info >/dev/null || { echo "skip: no sord_validate or lv2info"; exit 77; }
schemas=()
for vocabulary in atom buf-size core instance-access options parameters port-groups port-props presets schemas state ui units urid; do
    [[ -d $vocabularies/$vocabulary.lv2 ]] || { echo "skip: no $vocabularies/$vocabulary.lv2"; exit 77; }
    schemas+=("$vocabularies/$vocabulary.lv2"/*.ttl)
done
status=0

if ! out="$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1)"; then
    status=1
fi
if ! grep -q '^Found 0 errors' <<<"$out"; then
    echo "FAIL: sord_validate:"
    printf '%s\n' "$out" | head -n 40
    status=1
else
    echo "ok: sord_validate: $(tail -n 1 <<<"$out")"
fi

if grep -n '<>' "$bundle"/*.ttl; then
    echo "FAIL: an empty URI in the Turtle"
    status=1
fi

info="$(LV2_PATH="$(dirname "$bundle"):$vocabularies" lv2info urn:kestrow:aurvel 2>&1)"
expect() { # expect WHAT PATTERN
    if grep -qE "$2" <<<"$info"; then echo "ok: lv2info: $1"; else echo "FAIL: lv2info: $1"; status=1; fi
}
expect "class Limiter Plugin" '^[[:space:]]*Class:[[:space:]]+Limiter Plugin$'
expect "author Kestrow" '^[[:space:]]*Author:[[:space:]]+Kestrow$'
expect "latency reported by a port" '^[[:space:]]*Has latency:[[:space:]]+yes'
if grep -qE 'Required Features:' <<<"$info"; then echo "FAIL: lv2info lists required features"; status=1; else echo "ok: lv2info: no required feature"; fi
if grep -qiE 'error|warning' <<<"$info"; then
    echo "FAIL: lv2info reports:"
    grep -iE 'error|warning' <<<"$info" | head
    status=1
fi
exit "$status"
