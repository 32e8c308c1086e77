// The radial pass of light bloom: the blurred light body smeared along the lines towards the
// light's position on screen, shorter for a distant light.
#if defined(ENTRY_bloom_radial_vertex) || defined(ENTRY_bloom_radial_fragment)

varying vec2 v_texCoord;

#ifdef STAGE_VERTEX
void bloom_radial_vertex() {
  v_texCoord = gl_MultiTexCoord0.xy;
  gl_Position = gl_Vertex;
}
#endif

#ifdef STAGE_FRAGMENT
uniform sampler2D source;
uniform sampler2D noise;
uniform vec2 noise_pixel_size;
uniform vec2 source_pixel_size;  // one unit of x and of y on screen, the longer side being 1
uniform vec2 light_pos;           // 0..1 across the screen
uniform float light_distance;
uniform float strength;

void bloom_radial_fragment() {
  const int samples = 24;
  vec2 towards = light_pos - v_texCoord;
  // Rays fade with their length on screen, measured the same way along both axes.
  float length_on_screen = length(towards * source_pixel_size);
  float reach = clamp(2.0 / (1.0 + 0.25 * max(light_distance, 0.0)), 0.2, 1.0);
  // Each pixel starts its walk a little apart from its neighbours so that no rings show.
  float start = texture2D(noise, gl_FragCoord.xy * noise_pixel_size).r;
  vec3 sum = vec3(0.0);
  float weight = 1.0;
  for (int i = 0; i < samples; ++i) {
    float t = (float(i) + start) / float(samples) * reach;
    sum += texture2D(source, v_texCoord + towards * t).rgb * weight;
    weight *= 0.93;
  }
  float fade = exp(-2.0 * length_on_screen);
  gl_FragColor = vec4(sum * (strength * fade / float(samples) * 3.0), 1.0);
}
#endif

#endif
