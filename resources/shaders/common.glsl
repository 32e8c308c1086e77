// The lit pass of the per-pixel lighting: one light's contribution to the frame, to be added up
// over the lights and antialiasing passes. Positions, normals and the light are in model
// coordinates. A mirror image is drawn with the reflection already on the modelview, so its
// points arrive reflected; the light comes reflected too, and the eye stays where it is.
#if defined(ENTRY_common_vertex) || defined(ENTRY_common_fragment)

varying vec3 v_position;
varying vec3 v_normal;
varying vec2 v_texCoord;
varying vec4 v_lightCoord;
#ifdef def_mirror
varying vec3 v_scenePosition;  // the point of the real scene a mirror shows
#endif
#ifdef def_normalmaps
varying vec3 v_tangent;
varying vec3 v_binormal;
#endif

#ifdef STAGE_VERTEX
struct TTransform {
  mat4 textureMatrix;     // model coordinates to the light's map (or its projection)
  mat4 reflectionMatrix;  // identity outside a mirror image; its own inverse
};
uniform TTransform transform;

attribute vec3 tangent;
attribute vec3 binormal;

void common_vertex() {
  // The modelview holds only the part's placement (the view is in the projection), and in a
  // mirror image the reflection before it, so it takes the vertex to model coordinates.
  vec4 position = gl_ModelViewMatrix * gl_Vertex;
  v_position = position.xyz / position.w;
  v_normal = gl_NormalMatrix * gl_Normal;
  // The texture matrix places the texture on the face, as in the fixed-function drawing.
  v_texCoord = (gl_TextureMatrix[0] * gl_MultiTexCoord0).xy;
  // Shadows and gobos belong to the real scene, not to its reflection.
  vec4 scene = transform.reflectionMatrix * position;
  v_lightCoord = transform.textureMatrix * scene;
#ifdef def_mirror
  v_scenePosition = scene.xyz / scene.w;
#endif
#ifdef def_normalmaps
  mat3 placement = mat3(gl_ModelViewMatrix);
  v_tangent = placement * tangent;
  v_binormal = placement * binormal;
#endif
  gl_Position = gl_ModelViewProjectionMatrix * gl_Vertex;
}
#endif

#ifdef STAGE_FRAGMENT
struct TTexelMap {
  sampler2D sampler;
  vec2 texelSize;
};
struct TOcclusionMap {
  sampler2D sampler;
};
struct TLight {
  vec3 color;
  vec4 position;
  vec4 direction;
  float outerAngle;  // cosine of half the outer cone
  float innerAngle;  // cosine of half the inner cone
  TTexelMap gobo;
  TTexelMap shadow;
  float occlusionscale;
  TOcclusionMap occlusion;
};
struct TCamLight {
  vec4 position;
  vec4 direction;
  vec3 color;
};
struct TMaterial {
  vec4 ambient;
  vec4 diffuse;
  vec4 specular;
  vec4 emission;
  float exponent;
  float proportion;
  vec3 light;  // the glow of the light's own body, black on everything else
  sampler2D decal;
  sampler2D normalmap;
  vec2 normalmapscale;
  samplerCube environmentmap;
  float environmentmapscale;
};
struct TNoise {
  TTexelMap map;
  vec2 offset;
  float scale;
};

uniform TLight light;
uniform TCamLight camLight;
uniform TMaterial material;
uniform TNoise noise;
uniform vec4 eyePosition;
uniform vec2 screen_size;
uniform float emissive;
uniform vec4 clipPlane;

// Noise in -1..1, different for every pixel and every pass.
vec2 pixelNoise() {
  vec2 at = gl_FragCoord.xy * noise.map.texelSize + noise.offset;
  return texture2D(noise.map.sampler, at).rg * 2.0 - 1.0;
}

#if defined(def_spot) || defined(def_god)
// Share of the light that reaches the point: a 3 x 3 filter over the shadow map, its centre
// jittered by the pass's noise so that the passes together soften the edge.
float shadowFactor(vec3 coord) {
  vec2 centre = coord.xy + pixelNoise() * noise.scale * 0.2;
  float depth = coord.z - 0.0015;
  float lit = 0.0;
  for (int i = -1; i <= 1; ++i)
    for (int j = -1; j <= 1; ++j) {
      vec2 at = centre + vec2(float(i), float(j)) * light.shadow.texelSize;
      lit += depth <= texture2D(light.shadow.sampler, at).r ? 1.0 : 0.0;
    }
  return lit / 9.0;
}
#endif

// Diffuse and specular of one light from direction l (towards the light) at a point with normal
// n seen from direction v.
vec3 lightTerm(vec3 colour, vec3 l, vec3 n, vec3 v, vec3 albedo) {
  float diffuse = max(dot(n, l), 0.0);
  vec3 result = colour * albedo * diffuse;
  if (diffuse > 0.0) {
    float specular = pow(max(dot(n, normalize(l + v)), 0.0), max(material.exponent, 1.0));
    result += colour * material.specular.rgb * specular * material.proportion;
  }
  return result;
}

// Towards a light given as a point (w 1) or a direction of travel (w 0).
vec3 towards(vec4 position, vec4 direction, vec3 point) {
  if (position.w != 0.0) return normalize(position.xyz / position.w - point);
  return normalize(-direction.xyz);
}

void common_fragment() {
#ifdef def_mirror
  // Programs ignore user clip planes, so the mirror's plane is applied here: what lies behind
  // the glass in the real scene is not in its image.
  if (dot(clipPlane, vec4(v_scenePosition, 1.0)) < 0.0) discard;
#endif
  vec3 n = normalize(v_normal);
#ifdef def_normalmaps
  vec3 bump = texture2D(material.normalmap, v_texCoord).xyz * 2.0 - 1.0;
  bump = normalize(vec3(bump.xy * material.normalmapscale, bump.z));
  n = normalize(bump.x * normalize(v_tangent) + bump.y * normalize(v_binormal) + bump.z * n);
#endif
#ifdef def_perspective
  // The eye's location comes as a direction (w 0): its x, y and z are the point.
  vec3 v = normalize(eyePosition.xyz - v_position);
#else
  vec3 v = normalize(eyePosition.xyz);
#endif
  if (!gl_FrontFacing) n = -n;

  vec3 albedo = material.diffuse.rgb;
  vec3 ambient = material.ambient.rgb;
#ifdef def_decals
  vec4 decal = texture2D(material.decal, v_texCoord);
  albedo *= decal.rgb;
  ambient *= decal.rgb;
#endif
#ifdef def_environmentmaps
  vec3 environment = textureCube(material.environmentmap, reflect(-v, n)).rgb;
  albedo = mix(albedo, environment, material.environmentmapscale);
  ambient = mix(ambient, environment, material.environmentmapscale);
#endif

  vec3 lightCoord = v_lightCoord.xyz / v_lightCoord.w;
  vec3 colour = vec3(0.0);
#ifdef def_god
  // Sun and sky: the sky lights everything as ambient, the sun from its direction through the
  // shadow map; occlusion darkens both.
  vec3 sky = light.color * ambient;
#ifdef def_sun
  sky += lightTerm(light.color, normalize(-light.direction.xyz), n, v, albedo) * shadowFactor(lightCoord);
#endif
#ifdef def_ssao
  float occlusion = texture2D(light.occlusion.sampler, gl_FragCoord.xy / screen_size).r;
  sky *= 1.0 - light.occlusionscale * (1.0 - occlusion);
#endif
  colour += sky;
#ifdef def_cam
  colour += lightTerm(camLight.color, towards(camLight.position, camLight.direction, v_position), n, v, albedo);
#endif
#else
  vec3 l = towards(light.position, light.direction, v_position);
  float reach = 1.0;
#ifdef def_spot
  // Full inside the inner cone, nothing outside the outer one.
  float cosine = dot(-l, normalize(light.direction.xyz));
  reach = smoothstep(light.outerAngle, light.innerAngle, cosine) * shadowFactor(lightCoord);
#endif
  vec3 tint = light.color;
#ifdef def_gobo
  vec2 goboAt = lightCoord.xy;
#ifndef def_spot
  goboAt = goboAt * 0.5 + 0.5;  // the light's projection, not yet in texture space
#endif
  tint *= texture2D(light.gobo.sampler, goboAt).rgb;
#endif
  colour += (tint * ambient + lightTerm(tint, l, n, v, albedo)) * reach;
#endif

#if defined(def_emissive) && defined(def_add_emissive)
  colour += material.emission.rgb * emissive;
#endif
  colour += material.light;
  gl_FragColor = vec4(colour, material.diffuse.a);
}
#endif

#endif
