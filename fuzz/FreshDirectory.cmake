# cmake -DDIR=path -P FreshDirectory.cmake: an empty directory at path.
file(REMOVE_RECURSE ${DIR})
file(MAKE_DIRECTORY ${DIR})
