// Desktop file services (to be written).
