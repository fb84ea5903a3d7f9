// The pictures' resources ride on this library.
namespace resources::pictures {
int anchor() {
    return 0;
}
}  // namespace resources::pictures
