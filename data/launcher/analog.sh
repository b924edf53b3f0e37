#!/bin/sh
# Starts the system's analog on the analog.cfg that Kestrum writes into the
# program folder (this launcher's own folder). -G skips the system-wide
# configuration, so the report depends on the profile alone. A first
# argument "+gFILE" names another command file to read instead of analog.cfg
# (a run with a command file of its own); further arguments are passed on.
# The analyser runs in the program folder, where the profile's "./" names
# (log, report, DNS cache) point.
program_dir=$(cd "$(dirname "$0")" && pwd) || exit 1
cd "$program_dir" || exit 1
config="+g$program_dir/analog.cfg"
case $1 in
+g?*)
  config=$1
  shift
  ;;
esac
exec /usr/bin/analog -G "$config" "$@"
