// The passes of glow and bloom at half the frame's size: a bright pass, a Gaussian blur along one
// axis, and the strengthening of the blurred glow before it is added to the frame.
#if defined(ENTRY_glow_vertex) || defined(ENTRY_glow_gauss_fragment) || defined(ENTRY_glow_preprocess_fragment) || \
    defined(ENTRY_glow_postprocess_fragment)

varying vec2 v_texCoord;

#ifdef STAGE_VERTEX
void glow_vertex() {
  v_texCoord = gl_MultiTexCoord0.xy;
  gl_Position = gl_Vertex;
}
#endif

#ifdef STAGE_FRAGMENT
uniform sampler2D source;

#ifdef ENTRY_glow_gauss_fragment
uniform vec2 step;

// Nine taps along step, weights of a Gaussian with sigma 2 texels.
void glow_gauss_fragment() {
  const float w0 = 0.2270270, w1 = 0.1945946, w2 = 0.1216216, w3 = 0.0540540, w4 = 0.0162162;
  vec3 sum = texture2D(source, v_texCoord).rgb * w0;
  sum += (texture2D(source, v_texCoord + step).rgb + texture2D(source, v_texCoord - step).rgb) * w1;
  sum += (texture2D(source, v_texCoord + 2.0 * step).rgb + texture2D(source, v_texCoord - 2.0 * step).rgb) * w2;
  sum += (texture2D(source, v_texCoord + 3.0 * step).rgb + texture2D(source, v_texCoord - 3.0 * step).rgb) * w3;
  sum += (texture2D(source, v_texCoord + 4.0 * step).rgb + texture2D(source, v_texCoord - 4.0 * step).rgb) * w4;
  gl_FragColor = vec4(sum, 1.0);
}
#endif

#ifdef ENTRY_glow_preprocess_fragment
// Only what is near white glows, fading in above 70 % of full brightness.
void glow_preprocess_fragment() {
  vec3 colour = texture2D(source, v_texCoord).rgb;
  float brightness = max(colour.r, max(colour.g, colour.b));
  gl_FragColor = vec4(colour * smoothstep(0.7, 1.0, brightness), 1.0);
}
#endif

#ifdef ENTRY_glow_postprocess_fragment
// The blur spreads the glow thin; this brings it back up so that a halo shows.
void glow_postprocess_fragment() {
  vec3 colour = texture2D(source, v_texCoord).rgb * 2.0;
  gl_FragColor = vec4(min(colour, vec3(1.0)), 1.0);
}
#endif
#endif

#endif
