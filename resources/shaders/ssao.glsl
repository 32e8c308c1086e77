// Screen-space ambient occlusion from the view's depth alone: a point is occluded by the share of
// its neighbours on screen that lie a little in front of it. Then a blur over the noise tile.
#if defined(ENTRY_ssao_vertex) || defined(ENTRY_ssao_fragment) || defined(ENTRY_ssao_blur_vertex) || \
    defined(ENTRY_ssao_blur_fragment)

#ifdef STAGE_VERTEX
void ssao_vertex() {
  gl_Position = gl_Vertex;
}
void ssao_blur_vertex() {
  gl_Position = gl_Vertex;
}
#endif

#ifdef STAGE_FRAGMENT
uniform vec2 screen_size;

#ifdef ENTRY_ssao_fragment
uniform sampler2D depth;
uniform sampler2D noise;
uniform vec2 noise_size;
uniform vec3 offset;

// Distance from the eye up to a constant factor: depth is close to 1 - near / z in a perspective.
float eyeDistance(float d) {
  return 1.0 / max(1.0 - d, 1e-6);
}

void ssao_fragment() {
  vec2 at = gl_FragCoord.xy / screen_size;
  float centre = texture2D(depth, at).r;
  if (centre >= 1.0) {
    gl_FragColor = vec4(1.0);  // the background is open
    return;
  }
  float distance = eyeDistance(centre);
  // A random rotation per pixel (the tile) and per call (the offset) spreads the banding into
  // noise that the blur removes.
  vec2 random = texture2D(noise, gl_FragCoord.xy / noise_size + offset.xy).rg * 2.0 - 1.0;
  float angle = atan(random.y, random.x) + offset.z * 6.2831853;
  vec2 radius = vec2(screen_size.y * 0.03) / screen_size;
  float occluded = 0.0;
  const int samples = 16;
  for (int i = 0; i < samples; ++i) {
    float t = (float(i) + 0.5) / float(samples);
    float a = angle + float(i) * 2.3999632;  // the golden angle
    vec2 sampleAt = at + vec2(cos(a), sin(a)) * radius * t;
    float nearer = (distance - eyeDistance(texture2D(depth, sampleAt).r)) / distance;
    // In front, but not so far that it is some other object floating before this one.
    occluded += nearer > 0.002 && nearer < 0.2 ? 1.0 : 0.0;
  }
  gl_FragColor = vec4(vec3(1.0 - occluded / float(samples)), 1.0);
}
#endif

#ifdef ENTRY_ssao_blur_fragment
uniform sampler2D ao;

void ssao_blur_fragment() {
  vec2 pixel = 1.0 / screen_size;
  vec2 at = gl_FragCoord.xy * pixel;
  float sum = 0.0;
  for (int i = -2; i < 2; ++i)
    for (int j = -2; j < 2; ++j) sum += texture2D(ao, at + (vec2(float(i), float(j)) + 0.5) * pixel).r;
  gl_FragColor = vec4(vec3(sum / 16.0), 1.0);
}
#endif
#endif

#endif
