// The engine library as the bridge finds it: the AAX adapter with its seven entry points
// and everything below it, linked into one loadable module. The entry points come from
// the adapter library, which is linked in whole.
