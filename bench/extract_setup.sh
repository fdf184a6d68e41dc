# Sourced by the extraction benches with the build folder as $1: finds the tools
# in its bin folder ($bin), checks for python3 and makes a folder for the
# generated files ($work), removed at exit.
bin=${1:-$here/../build}/bin
for tool in wendlecove_bench expat_floor; do
  [ -x "$bin/$tool" ] || { echo "$tool not found in $bin (build it, or pass the build folder)" >&2; exit 2; }
done
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
