// names_tpp.tpp - a client file of template definitions: what it declares outside a class is a
// header's name.

int probe_tpp_global;
template <class T> T xirr_probe_tpp_twice(T v) { return v + v; }
