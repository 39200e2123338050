@list
@ The picture-space marker: the text that marks picture addresses in the
@ marketplace's own picture space.
/imgextra/
