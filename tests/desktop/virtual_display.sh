# Sourced by the window tests: a virtual display of its own for the desktop window.
# start_virtual_display FIRST: starts Xvfb on one of the displays FIRST..FIRST+8, sets DISPLAY
# and $xvfb (its process, for the caller's clean-up), and waits until it answers.
start_virtual_display() {
  local display=":$(($1 + RANDOM % 9))"
  Xvfb "$display" -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb=$!
  export DISPLAY=$display
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
}
