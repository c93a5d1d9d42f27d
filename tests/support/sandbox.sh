# Sourced by the shell tests. "sandbox WORK" points HOME and the user's
# XDG folders (config, data, cache, state) at folders of their own in WORK
# and forgets TOLM_DATA, whatever the caller's environment says: a test
# then reads nothing of the user's (a database in ~/.local/share/tolm, the
# digests in ~/.cache/tolm, the settings) and writes only below WORK.
# (sh has no local variables: the loop's name is one no caller uses.)
sandbox() {
    for sandboxfolder in home config data cache state; do
        mkdir -p "$1/$sandboxfolder"
    done
    HOME="$1/home" XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" XDG_CACHE_HOME="$1/cache"
    XDG_STATE_HOME="$1/state"
    export HOME XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME
    unset TOLM_DATA || true
}
