# Sourced by the scripts that change the system (install-deps.sh, and
# build-windows.sh for its apt source). find_root_prefix sets as_root to what
# runs a command as root: nothing for root, sudo for a user whose sudo needs
# no password or can ask for one on a terminal. Otherwise it fails and says
# why in no_root_reason: sudo that would wait at a password prompt with no
# terminal to answer (CI, a pipe) must not be started at all.
find_root_prefix() {
    as_root=()
    no_root_reason=
    if [ "$(id -u)" -eq 0 ]; then
        return 0
    fi
    if ! command -v sudo >/dev/null; then
        no_root_reason="you are not root and sudo is not installed"
        return 1
    fi
    if sudo -n true 2>/dev/null || { [ -t 0 ] && [ -t 2 ]; }; then
        as_root=(sudo)
        return 0
    fi
    no_root_reason="sudo would ask for a password with no terminal to answer it"
    return 1
}
