// The tab bar, the menu page, the light and dark themes.
// Not built yet: the file holds its place in the load order of index.html, which is binding.
