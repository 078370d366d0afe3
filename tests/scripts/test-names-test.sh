#!/usr/bin/env bash
# Fails on a registered test whose name dumps a parameter, carries a path, ends in a bare
# index or runs wider than 140 characters. Usage: test-names-test.sh <build folder>
set -uo pipefail
names=$(ctest --test-dir "$1" -N | sed -n 's/^ *Test *#[0-9]*: //p')
[ -n "$names" ] || { echo "FAIL: no tests listed" >&2; exit 1; }
bad=$(printf '%s\n' "$names" | grep -E 'GetParam|#|/work/|/tmp/|/home/|/[0-9]+$|.{141}')
if [ -n "$bad" ]; then
  echo "FAIL: these test names are not short and readable:" >&2
  printf '%s\n' "$bad" | cut -c1-160 >&2
  exit 1
fi
echo "ok: $(printf '%s\n' "$names" | wc -l) names"
