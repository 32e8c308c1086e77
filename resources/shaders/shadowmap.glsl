// Depth only, for the shadow map: the position as the fixed pipeline would place it, no colour.
#if defined(ENTRY_shadowmap_vertex) || defined(ENTRY_shadowmap_fragment)

#ifdef STAGE_VERTEX
void shadowmap_vertex() {
  gl_Position = ftransform();
}
#endif

#ifdef STAGE_FRAGMENT
void shadowmap_fragment() {
  gl_FragColor = vec4(1.0);
}
#endif

#endif
