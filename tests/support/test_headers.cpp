// The one source of the test programs' precompiled header: it is made with this file's flags.
