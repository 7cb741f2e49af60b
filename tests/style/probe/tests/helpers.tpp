// helpers.tpp - a test's template helpers: clean.

template <class T> T probe_helper(T v) { return v; }
