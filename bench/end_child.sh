# Sourced by the scripts that start servers or programs in the background.
# end_child PID [TENTHS]: ends a child of this shell and waits for it, at most TENTHS tenths of a
# second (default 100) before SIGKILL, so that it writes nothing after its caller goes on.
end_child() {
  kill "$1" 2> /dev/null || return 0
  for _ in $(seq "${2:-100}"); do
    kill -0 "$1" 2> /dev/null || break
    sleep 0.1
  done
  kill -9 "$1" 2> /dev/null || true
  wait "$1" 2> /dev/null || true
}
