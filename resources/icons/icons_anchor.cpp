// The icons' resources ride on this library.
namespace resources::icons {
int anchor() {
    return 0;
}
}  // namespace resources::icons
