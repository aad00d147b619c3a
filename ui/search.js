// The search field of the toolbar (_tarvoSearchInput, _tarvoSearchClear).
// Not built yet: the file holds its place in the load order of index.html, which is binding.
