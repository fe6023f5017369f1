// The BASIC host stand-in (to be written).
