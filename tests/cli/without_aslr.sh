#!/bin/sh
# Runs the command without address randomisation where the system allows it, else as it is:
# ThreadSanitizer's memory layout does not fit the widest randomisation of newer kernels.
if setarch "$(uname -m)" -R true 2>/dev/null; then
  exec setarch "$(uname -m)" -R "$@"
fi
exec "$@"
